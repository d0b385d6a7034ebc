#include <gtest/gtest.h>

#include <cerrno>
#if ! defined(_WIN32) // POSIX only
 #include <sys/mount.h>
#endif

#include "Fixtures.h"
#include "engine/relink/CollectSet.h"

namespace
{
using namespace qn::test;

juce::File makeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// The missing flag is passed on as given and not checked against the disk, so a test can name a
// file that is gone with or without admitting it.
qn::CollectSet::Pad pad (int index, const juce::File& file, bool missing = false)
{
    qn::PresetPad preset;
    preset.pad = index;
    preset.file = file.getFullPathName();
    preset.gainDb = -3.0f;
    return { preset, missing };
}

// Every file in the folder, hidden ones too, by name and content.
std::map<juce::String, juce::String> contentsOf (const juce::File& folder)
{
    // The map sorts by name, so comparisons don't depend on the order in which the file system
    // lists entries. The search doesn't descend: a subfolder shows up as an entry but its files
    // don't.
    std::map<juce::String, juce::String> contents;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        contents[f.getFileName()] = f.isDirectory() ? juce::String ("<folder>") : f.loadFileAsString();
    return contents;
}

// The pads of the preset file, by index: its file as written.
std::map<int, juce::String> presetFiles (const juce::File& preset)
{
    juce::MemoryBlock bytes;
    preset.loadFileAsData (bytes);
    std::map<int, juce::String> files;
    const auto pads = qn::readPresetPads (bytes.getData(), bytes.getSize());
    // An unreadable preset gives an empty map, so the caller's comparison fails instead of an
    // empty optional being dereferenced.
    for (const auto& p : pads.value_or (std::vector<qn::PresetPad> {}))
        files[p.pad] = p.file;
    return files;
}

TEST (CollectSet, CopiesEachFileOnceBesideAPresetThatNamesThemRelatively)
{
    TempFolder temp;
    const auto kick = makeFile (temp.file ("a/kick.wav"), "kick");
    const auto otherKick = makeFile (temp.file ("b/kick.wav"), "another kick");
    const auto snare = makeFile (temp.file ("a/snare.wav"), "snare");
    const auto target = temp.file ("collected");
    makeFile (target.getChildFile ("snare.wav"), "already there");
    const auto old = juce::Time (2001, 2, 3, 4, 5, 6);
    kick.setLastModificationTime (old);

    qn::CollectSet set;
    set.name = "Friday: show";
    // Pad 3 repeats pad 0's file, pad 1's file has the same name in another folder, pad 2's name
    // is already taken in the target, and pad 5 is flagged missing. That makes 5 pads - 1 missing
    // - 1 repeat = 3 files to copy.
    set.pads = { pad (0, kick), pad (1, otherKick), pad (2, snare), pad (3, kick), pad (5, temp.file ("gone/hat.wav"), true) };
    std::vector<double> shares;
    set.progress = [&shares] (double share)
    {
        shares.push_back (share);
        return true;
    };
    const auto outcome = set.run (target);

    ASSERT_TRUE (outcome.done) << outcome.problem;
    EXPECT_EQ (outcome.filesCopied, 3);
    // Left out means not copied: the pad stays in the preset with its original absolute path,
    // while the copied ones are named relative to the preset.
    EXPECT_EQ (outcome.padsLeftOut, 1);
    EXPECT_EQ (outcome.preset, target.getChildFile ("Friday show.qnvorrel"));
    // The whole folder is compared, so a leftover temporary file would fail here too. The preset's
    // text is compared with itself, which proves its presence alone; its paths are checked next.
    EXPECT_EQ (contentsOf (target), (std::map<juce::String, juce::String> { { "kick.wav", "kick" },
                                                                            { "kick (2).wav", "another kick" },
                                                                            { "snare.wav", "already there" },
                                                                            { "snare (2).wav", "snare" },
                                                                            { "Friday show.qnvorrel", outcome.preset.loadFileAsString() } }));
    // Which of the two kicks got the plain name follows the order of their paths.
    EXPECT_EQ (presetFiles (outcome.preset), (std::map<int, juce::String> { { 0, "kick.wav" },
                                                                            { 1, "kick (2).wav" },
                                                                            { 2, "snare (2).wav" },
                                                                            { 3, "kick.wav" },
                                                                            { 5, temp.file ("gone/hat.wav").getFullPathName() } }));
    EXPECT_EQ (target.getChildFile ("kick.wav").getLastModificationTime().toMilliseconds(), old.toMilliseconds());
    EXPECT_EQ (kick.loadFileAsString(), "kick");
    EXPECT_FALSE (shares.empty());
    EXPECT_DOUBLE_EQ (shares.back(), 1.0);

    // Collecting again into the same folder adds, and never replaces.
    const auto again = set.run (target);
    ASSERT_TRUE (again.done);
    EXPECT_EQ (again.preset, target.getChildFile ("Friday show (2).qnvorrel"));
    // kick.wav and kick (2).wav are taken by the first run, so pad 0's file gets the next free
    // number.
    EXPECT_EQ (presetFiles (again.preset)[0], "kick (3).wav");
    EXPECT_EQ (target.getChildFile ("snare.wav").loadFileAsString(), "already there");
}

// What the folder held before, and the originals, are all there is after a collect that failed.
void expectNothingWritten (const juce::File& target, const std::map<juce::String, juce::String>& before,
                           const std::vector<juce::File>& originals, const std::vector<juce::String>& texts)
{
    EXPECT_EQ (contentsOf (target), before);
    for (size_t i = 0; i < originals.size(); ++i)
        EXPECT_EQ (originals[i].loadFileAsString(), texts[i]);
}

TEST (CollectSet, AFailureOrAStopHalfwayLeavesTheFolderAsItWas)
{
    TempFolder temp;
    std::vector<juce::File> originals;
    std::vector<juce::String> texts;
    for (int i = 0; i < 4; ++i)
    {
        texts.push_back (juce::String::repeatedString ("sound " + juce::String (i), 200'000));
        originals.push_back (makeFile (temp.file ("show/" + juce::String (i) + ".wav"), texts.back()));
    }
    const auto target = temp.file ("stick");
    makeFile (target.getChildFile ("notes.txt"), "mine");
    const auto before = contentsOf (target);

    qn::CollectSet set;
    set.name = "Show";
    for (int i = 0; i < 4; ++i)
        set.pads.push_back (pad (i, originals[(size_t) i]));

    struct Case
    {
        const char* what;
        int64_t failAfter; // bytes written before the disk is full; negative: never
        int stopAtCall;    // the progress call that stops it; 0: never
        bool failOnPreset;
    };
    const Case cases[] = { { "the disk fills in the first file", 1000, 0, false },
                           { "the disk fills in the third file", 3'500'000, 0, false },
                           { "the disk fills on the preset", -1, 0, true },
                           { "stopped in the second file", -1, 3, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int64_t written = 0;
        set.write = [&] (qn::NewFile& file, const char* data, size_t size)
        {
            const auto isPreset = juce::String (data, juce::jmin (size, (size_t) 40)).contains ("<?xml");
            if ((c.failAfter >= 0 && written + (int64_t) size > c.failAfter) || (c.failOnPreset && isPreset))
            {
                errno = ENOSPC;
                return false;
            }
            written += (int64_t) size;
            return file.write (data, size);
        };
        int calls = 0;
        set.progress = [&] (double) { return c.stopAtCall == 0 || ++calls < c.stopAtCall; };

        const auto outcome = set.run (target);
        EXPECT_FALSE (outcome.done);
        if (c.stopAtCall > 0)
        {
            EXPECT_TRUE (outcome.stopped);
            EXPECT_TRUE (outcome.problem.isEmpty());
        }
        else
        {
            EXPECT_TRUE (outcome.problem.contains ("No space left on device")) << outcome.problem;
        }
        expectNothingWritten (target, before, originals, texts);

        // A folder the collect made for itself goes too.
        EXPECT_FALSE (set.run (temp.file ("new folder")).done);
        EXPECT_FALSE (temp.file ("new folder").exists());
    }
}

#if ! defined(_WIN32) // a full disk made by mounting a small tmpfs
TEST (CollectSet, AFullDiskFailsCleanly)
{
    TempFolder temp;
    const auto mountPoint = temp.file ("small disk");
    mountPoint.createDirectory();
    if (::mount ("tmpfs", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror (errno) << "); the failing writer covers it";

    std::vector<juce::File> originals;
    std::vector<juce::String> texts;
    qn::CollectSet set;
    set.name = "Show";
    for (int i = 0; i < 3; ++i)
    {
        texts.push_back (juce::String::repeatedString ("sound " + juce::String (i), 60'000)); // 420 KB
        originals.push_back (makeFile (temp.file ("show/" + juce::String (i) + ".wav"), texts.back()));
        set.pads.push_back (pad (i, originals.back()));
    }
    const auto outcome = set.run (mountPoint.getChildFile ("set"));
    const auto after = contentsOf (mountPoint);
    ::umount (mountPoint.getFullPathName().toRawUTF8());

    EXPECT_FALSE (outcome.done);
    EXPECT_TRUE (outcome.problem.contains ("No space left on device")) << outcome.problem;
    EXPECT_TRUE (after.empty());
    expectNothingWritten (temp.file ("nothing"), {}, originals, texts);
}
#endif

TEST (CollectSet, ProblemsAreSaidPlainly)
{
    TempFolder temp;
    const auto file = makeFile (temp.file ("a file"), "x");
    qn::CollectSet set;
    set.name = "Show";
    set.pads = { pad (0, makeFile (temp.file ("kick.wav"), "kick")) };
    EXPECT_TRUE (set.run (file).problem.contains ("is a file, not a folder"));

    // Not flagged as missing, though the file doesn't exist: the collect has to fail and name it,
    // where a flagged pad would merely be left out.
    set.pads = { pad (0, temp.file ("vanished.wav")) };
    const auto outcome = set.run (temp.file ("target"));
    EXPECT_FALSE (outcome.done);
    EXPECT_TRUE (outcome.problem.contains ("vanished.wav")) << outcome.problem;
    EXPECT_FALSE (temp.file ("target").exists());
}
} // namespace

namespace
{
// A set travels on FAT and exFAT sticks, which refuse some characters and do not tell names
// apart by case.
#if ! defined(_WIN32) // its originals have names that only POSIX file systems hold
TEST (CollectSet, CopiesTakeNamesEveryDiskAccepts)
{
    TempFolder temp;
    struct Case
    {
        const char* original;
        const char* copy;
    };
    const Case cases[] = {
        { "one/Act 1: Intro.wav", "Act 1_ Intro.wav" },
        { "one/What?.wav", "What_ (2).wav" },
        { "one/\"Quoted\" <loud> *star* a|b.wav", "_Quoted_ _loud_ _star_ a_b.wav" },
        { "one/tab\there.wav", "tab_here.wav" },
        { "one/Applause.wav", "Applause.wav" },
        { "two/applause.wav", "applause (2).wav" },
        { "three/APPLAUSE.WAV", "APPLAUSE (3).WAV" },
        { "one/ends with a dot.", "ends with a dot" },
        { "one/Caf\xc3\xa9 \xe2\x80\x94 jingle.flac", "Caf\xc3\xa9 \xe2\x80\x94 jingle.flac" },
    };
    qn::CollectSet set;
    set.name = "Show";
    int index = 0;
    for (const auto& c : cases)
        set.pads.push_back (pad (index++, makeFile (temp.file (juce::String::fromUTF8 (c.original)), juce::String::fromUTF8 (c.original))));
    // Taken in the folder already, in another case: "What?.wav" cannot be "What_.wav".
    makeFile (temp.file ("stick/what_.WAV"), "someone else's");

    const auto outcome = set.run (temp.file ("stick"));
    ASSERT_TRUE (outcome.done) << outcome.problem;
    const auto written = presetFiles (outcome.preset);
    index = 0;
    for (const auto& c : cases)
    {
        const auto expected = juce::String::fromUTF8 (c.copy);
        EXPECT_EQ (written.at (index), expected) << c.original;
        EXPECT_EQ (temp.file ("stick").getChildFile (expected).loadFileAsString(), juce::String::fromUTF8 (c.original)) << c.original;
        ++index;
    }
    EXPECT_EQ (temp.file ("stick/what_.WAV").loadFileAsString(), "someone else's");
}
#endif

// What was measured of a file holds for its copy: the preset keeps the copy's time as the disk
// stored it, so that the set is not measured again where it arrives.
TEST (CollectSet, ACopysStoredLoudnessNamesTheCopysOwnTime)
{
    TempFolder temp;
    const auto original = makeFile (temp.file ("show/Jingle.wav"), "jingle");
    original.setLastModificationTime (juce::Time (1'700'000'000'123));
    auto held = pad (0, original);
    held.preset.loudness = qn::StoredLoudness { qn::FileStamp::of (original), qn::LoudnessFigures { -20.0, -1.0 } };
    auto stale = pad (1, makeFile (temp.file ("show/Other.wav"), "other"));
    stale.preset.loudness = qn::StoredLoudness { { 5, 42 }, qn::LoudnessFigures { -20.0, -1.0 } };

    qn::CollectSet set;
    set.name = "Show";
    set.pads = { held, stale };
    const auto outcome = set.run (temp.file ("stick"));
    ASSERT_TRUE (outcome.done) << outcome.problem;

    juce::MemoryBlock bytes;
    outcome.preset.loadFileAsData (bytes);
    const auto pads = qn::readPresetPads (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (pads.has_value() && pads->size() == 2);
    ASSERT_TRUE ((*pads)[0].loudness.has_value());
    EXPECT_TRUE ((*pads)[0].loudness->stamp == qn::FileStamp::of (temp.file ("stick/Jingle.wav")));
    ASSERT_TRUE ((*pads)[1].loudness.has_value());
    EXPECT_TRUE ((*pads)[1].loudness->stamp == (qn::FileStamp { 5, 42 })) << "a measurement of another file stays as it was";
}
} // namespace
