/*
 * Checks where the settings folder lies and how files from an earlier folder are moved into it.
 * The first test changes XDG_CONFIG_HOME and compares paths; the next two call moveSettings on a
 * pair of folders inside a temporary one and look at what stands on either side afterwards. The
 * last starts a separate process under a private HOME and sees that the move happens there without
 * an explicit call. Environment changes are scoped, because they hold for the whole process and
 * would reach later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "Fixtures.h"
#include "engine/state/SettingsFolder.h"

namespace
{
using namespace qn::test;

// Sets an environment variable for as long as it lives; a null value unsets it.
struct ScopedVariable
{
    // Members are initialised in the order of their declaration, so hadOld is ready when old is
    // built. The old text is copied because setenv may invalidate the pointer that getenv
    // returned. hadOld is kept apart from old so that a variable set to empty text comes back as
    // empty and not as unset.
    ScopedVariable (const char* n, const char* value) : name (n), hadOld (std::getenv (n) != nullptr), old (hadOld ? std::getenv (n) : "")
    {
        // Null and "" differ here: null removes the variable, "" leaves it set with no text.
        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }
    ~ScopedVariable()
    {
        if (hadOld)
            ::setenv (name, old.c_str(), 1);
        else
            ::unsetenv (name);
    }
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name;
    bool hadOld;
    std::string old;
};

TEST (SettingsFolder, FollowsXdgConfigHome)
{
    TempFolder temp;
    const auto home = juce::File ("~");
    // Held in a local because the first case keeps a raw pointer into this string.
    const auto absolute = temp.folder.getFullPathName();
    struct Case
    {
        const char* what;
        const char* value;
        juce::File expected;
    };
    const Case cases[] = {
        { "set", absolute.toRawUTF8(), temp.folder.getChildFile ("Quenlith") },
        { "unset", nullptr, home.getChildFile (".config/Quenlith") },
        { "empty", "", home.getChildFile (".config/Quenlith") },
        { "relative, which the rule ignores", "relative/config", home.getChildFile (".config/Quenlith") },
    };
    for (const auto& c : cases)
    {
        // Made anew in each pass, so the variable is back to its old state before the next case
        // sets it.
        const ScopedVariable variable ("XDG_CONFIG_HOME", c.value);
        EXPECT_EQ (qn::settingsFolder(), c.expected) << c.what;
    }
}

struct Folders
{
    Folders()
    {
        // The two folders have different parents, neither inside the other, so removing the old
        // tree can't touch the new one.
        from = temp.file ("old/Application Support/Quenlith");
        to = temp.file ("new/Quenlith");
    }
    void put (const juce::File& file, const juce::String& text)
    {
        // The parents are made first, since writing the text doesn't create missing folders.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }
    juce::File oldPreset (const juce::String& name) const { return from.getChildFile ("Vorrel Presets/" + name); }
    juce::File newPreset (const juce::String& name) const { return to.getChildFile ("Vorrel Presets/" + name); }

    TempFolder temp;
    juce::File from, to;
};

TEST (SettingsFolder, MovesPresetsAndTheWindowSizeWithoutReplacingAnything)
{
    Folders f;
    // Show and the window size exist only on the old side, Both exists on each side with different
    // text. So 2 files move, and the text tells which copy of Both survived.
    f.put (f.oldPreset ("Show.qnvorrel"), "old show");
    f.put (f.oldPreset ("Both.qnvorrel"), "old both");
    f.put (f.from.getChildFile ("window-size.txt"), "85");
    f.put (f.newPreset ("Both.qnvorrel"), "new both");

    EXPECT_EQ (qn::moveSettings (f.from, f.to), 2);
    EXPECT_EQ (f.newPreset ("Show.qnvorrel").loadFileAsString(), "old show");
    EXPECT_EQ (f.to.getChildFile ("window-size.txt").loadFileAsString(), "85");
    EXPECT_FALSE (f.oldPreset ("Show.qnvorrel").exists());
    EXPECT_EQ (f.newPreset ("Both.qnvorrel").loadFileAsString(), "new both") << "never replaced";
    EXPECT_EQ (f.oldPreset ("Both.qnvorrel").loadFileAsString(), "old both") << "and the old one kept";

    EXPECT_EQ (qn::moveSettings (f.from, f.to), 0) << "a second run moves nothing more";
    // Show and Both make two; a third file would be a remnant of the copying.
    EXPECT_EQ (f.to.getChildFile ("Vorrel Presets").findChildFiles (juce::File::findFiles, false).size(), 2)
        << "and leaves nothing half-moved";

    // With Both gone the old tree holds no files, only folders, and the next run has to clear
    // those away although it has nothing to move.
    f.oldPreset ("Both.qnvorrel").deleteFile();
    qn::moveSettings (f.from, f.to);
    EXPECT_FALSE (f.from.exists()) << "an emptied old folder goes";
}

TEST (SettingsFolder, AMoveThatFailsHalfwayLosesNothing)
{
    {
        // The new folder cannot be made: a file stands where it should be.
        Folders f;
        f.put (f.oldPreset ("Show.qnvorrel"), "old show");
        // Writes a plain file at the path of the new folder itself, so no preset folder can be
        // made below it.
        f.put (f.to, "in the way");
        EXPECT_EQ (qn::moveSettings (f.from, f.to), 0);
        EXPECT_EQ (f.oldPreset ("Show.qnvorrel").loadFileAsString(), "old show");
    }
    {
        // One preset cannot be read (a link to nothing): the others move, it stays.
        Folders f;
        f.put (f.oldPreset ("A.qnvorrel"), "a");
        f.put (f.oldPreset ("C.qnvorrel"), "c");
        // The link exists but its target doesn't, so reading B fails while A and C are fine: 2 of
        // the 3 move.
        ASSERT_EQ (::symlink ("/nonexistent/preset", f.oldPreset ("B.qnvorrel").getFullPathName().toRawUTF8()), 0);
        EXPECT_EQ (qn::moveSettings (f.from, f.to), 2);
        EXPECT_EQ (f.newPreset ("A.qnvorrel").loadFileAsString(), "a");
        EXPECT_EQ (f.newPreset ("C.qnvorrel").loadFileAsString(), "c");
        // Asks for the link itself, because exists() follows links and would say false for one
        // that leads nowhere.
        EXPECT_TRUE (f.oldPreset ("B.qnvorrel").isSymbolicLink());
        const auto leftovers = f.to.getChildFile ("Vorrel Presets").findChildFiles (juce::File::findFiles, false, "*.moving");
        EXPECT_TRUE (leftovers.isEmpty());
    }
}

TEST (SettingsFolder, ANewProcessMovesTheEarlierFolderOnce)
{
    TempFolder home;
    const auto old = home.file (".config/Application Support/Quenlith");
    old.getChildFile ("Vorrel Presets").createDirectory();
    old.getChildFile ("Vorrel Presets/Show.qnvorrel").replaceWithText ("<QNVorrelPreset/>");
    old.getChildFile ("window-size.txt").replaceWithText ("75");

    {
        // The child inherits the environment as it stands at start, so both variables must be set
        // before that and may be restored once it has ended.
        const ScopedVariable variable ("HOME", home.folder.getFullPathName().toRawUTF8());
        const ScopedVariable config ("XDG_CONFIG_HOME", nullptr);
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (QN_NEW_INSTANCE));
        // Reading all the output waits for the child to finish, so the checks below see the
        // completed move.
        EXPECT_TRUE (child.readAllProcessOutput().contains ("trigger"));
    }
    const auto settings = home.file (".config/Quenlith");
    EXPECT_EQ (settings.getChildFile ("Vorrel Presets/Show.qnvorrel").loadFileAsString(), "<QNVorrelPreset/>");
    EXPECT_EQ (settings.getChildFile ("window-size.txt").loadFileAsString(), "75");
    // The parent folder has to go too, not just the Quenlith folder inside it.
    EXPECT_FALSE (home.file (".config/Application Support").exists());
}
} // namespace
