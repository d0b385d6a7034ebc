#include <gtest/gtest.h>

#include <csignal>
#if ! defined(_WIN32) // POSIX only
 #include <sys/resource.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <sys/wait.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <unistd.h>
#endif

#include "Fixtures.h"

namespace
{
using namespace qn::test;
using Save = qn::Show::PresetSave;

// Gives the value in the parameter's own units, such as -6 for a gain in dB, not the 0 to 1 form.
// The pointer is not checked, so id must name an existing parameter.
float value (qn::PadsProcessor& p, const juce::String& id)
{
    return p.parameters().getRawParameterValue (id)->load();
}

// Takes v in the parameter's own units. setValueNotifyingHost expects 0 to 1, so a gain of -6 has
// to pass through convertTo0to1 first.
void set (qn::PadsProcessor& p, const juce::String& id, float v)
{
    auto* parameter = p.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
}

// Ignores both arguments, so the written files hold one constant level. The tests here look at
// paths and playback state, not at the sound.
float dc (int, int64_t)
{
    return 0.5f;
}

// A processor whose preset folder is a temporary one.
struct PresetRig
{
    PresetRig() { p.show().setPresetFolder (temp.file ("Vorrel Presets")); }
    void write (const juce::String& name, const juce::String& text)
    {
        p.show().presetFolder().createDirectory();
        p.show().presetFile (name).replaceWithText (text);
    }
    TempFolder temp;
    qn::PadsProcessor p;
};

TEST (Presets, SavedFileIsTheFrameworksXmlTextWithPadsInOrder)
{
    PresetRig rig;
    rig.p.show().markPadMissing (2, "/music/intro.wav");
    rig.p.show().markPadMissing (0, "/music/a very long folder name indeed/with a long file name.flac");
    set (rig.p, qn::ids::gain (0), -6.0f);
    set (rig.p, qn::ids::keep (0), 1.0f);
    set (rig.p, qn::ids::noTrigger (2), 1.0f);
    set (rig.p, qn::ids::gain (2), 2.5f);

    ASSERT_EQ (rig.p.show().savePreset ("  Show 1 "), Save::saved);
    EXPECT_EQ (rig.p.show().presetName(), "Show 1");
    const auto text = rig.p.show().presetFile ("Show 1").loadFileAsString();
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<QNVorrelPreset name=\"Show 1\">\r\n"
               "  <Pad index=\"1\" file=\"/music/a very long folder name indeed/with a long file name.flac\"\r\n"
               "       gain=\"-6.0\" keep=\"1\" loop=\"0\" notrig=\"0\"/>\r\n"
               "  <Pad index=\"3\" file=\"/music/intro.wav\" gain=\"2.5\" keep=\"0\" loop=\"0\"\r\n"
               "       notrig=\"1\"/>\r\n"
               "</QNVorrelPreset>\r\n");
}

TEST (Presets, SaveRefusesEmptyAndUnwritableNames)
{
    struct Case
    {
        const char* typed;
        Save result;
    };
    const Case cases[] = {
        { "", Save::emptyName },
        { "   ", Save::emptyName },
        { "???", Save::nothingLegal },
        { " :*| ", Save::nothingLegal },
    };
    for (const auto& c : cases)
    {
        PresetRig rig;
        restorePresetName (rig.p, "Before");
        EXPECT_EQ (rig.p.show().savePreset (c.typed), c.result) << "'" << c.typed << "'";
        EXPECT_FALSE (rig.p.show().presetFolder().exists()) << "nothing is written";
        EXPECT_EQ (rig.p.show().presetName(), "Before");
    }
}

TEST (Presets, SaveReplacesAndKeepsTheTypedName)
{
    PresetRig rig;
    rig.p.show().markPadMissing (0, "/a.wav");
    ASSERT_EQ (rig.p.show().savePreset ("A/B"), Save::saved);
    EXPECT_TRUE (rig.p.show().presetFolder().getChildFile ("AB.qnvorrel").existsAsFile());
    EXPECT_EQ (rig.p.show().presetName(), "A/B");

    rig.p.show().clearPad (0);
    ASSERT_EQ (rig.p.show().savePreset ("AB"), Save::saved);
    EXPECT_FALSE (rig.p.show().presetFile ("AB").loadFileAsString().contains ("<Pad")) << "replaced without asking";
    EXPECT_EQ (rig.p.show().presetFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file left behind";
}

#if ! defined(_WIN32) // a file-size limit by setrlimit
TEST (Presets, AFailedWriteKeepsTheOldPreset)
{
    PresetRig rig;
    rig.p.show().markPadMissing (0, "/old.wav");
    ASSERT_EQ (rig.p.show().savePreset ("Kept"), Save::saved);
    const auto old = rig.p.show().presetFile ("Kept").loadFileAsString();

    // A folder where the preset file would go.
    rig.p.show().presetFile ("Blocked").createDirectory();
    EXPECT_EQ (rig.p.show().savePreset ("Blocked"), Save::failed);
    EXPECT_EQ (rig.p.show().presetName(), "Kept");

    // A preset folder that cannot be created.
    PresetRig blocked;
    blocked.temp.file ("not a folder").replaceWithText ("x");
    blocked.p.show().setPresetFolder (blocked.temp.file ("not a folder").getChildFile ("Presets"));
    EXPECT_EQ (blocked.p.show().savePreset ("Any"), Save::failed);

    // A full disk, in a child process whose files may not grow past 64 bytes.
    for (int k = 0; k < 16; ++k)
        rig.p.show().markPadMissing (k, "/new/file" + juce::String (k) + ".wav");
    const auto child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit { 64, 64 };
        setrlimit (RLIMIT_FSIZE, &limit);
        _exit (rig.p.show().savePreset ("Kept") == Save::failed ? 0 : 1);
    }
    int status = 0;
    waitpid (child, &status, 0);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the failed write was reported as saved";
    EXPECT_EQ (rig.p.show().presetFile ("Kept").loadFileAsString(), old);
    EXPECT_EQ (rig.p.show().presetFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
#endif

TEST (Presets, LoadAppliesPadsAndParametersByTheReadingRules)
{
    PresetRig rig;
    const auto a = writeAudio (rig.temp.file ("a.wav"), Codec::wav, 48000.0, 2, 480, dc);
    const auto b = writeAudio (rig.temp.file ("b.wav"), Codec::wav, 48000.0, 2, 480, dc);
    rig.write ("Rules", "<qnvorrelpreset name=\"ignored\">"
                        "<pad index=\"3abc\" file=\"" + a.getFullPathName() + "\" gain=\"-3.5\" keep=\"yes\" loop=\" True\" notrig=\"1\"/>"
                        "<Pad index=\"0\" file=\"" + b.getFullPathName() + "\"/>"
                        "<Pad index=\"17\" file=\"" + b.getFullPathName() + "\"/>"
                        "<Pad index=\"word\" file=\"" + b.getFullPathName() + "\"/>"
                        "<Pad file=\"" + b.getFullPathName() + "\"/>"
                        "<Pad index=\"5\" file=\"" + a.getFullPathName() + "\" keep=\"no\" loop=\"0\" gain=\"junk\"/>"
                        "<Pad index=\"5\" file=\"" + b.getFullPathName() + "\" gain=\"1e1\" notrig=\"Y\"/>"
                        "<Pad index=\" +6\" gain=\"-2\"/>"
                        "<Other index=\"7\" file=\"" + a.getFullPathName() + "\"/>"
                        "</qnvorrelpreset>");

    // Everything on the other pads goes: pads cleared, parameters back to 0 dB and off.
    for (int k = 0; k < 16; ++k)
    {
        rig.p.show().markPadMissing (k, "/before/" + juce::String (k) + ".wav");
        set (rig.p, qn::ids::gain (k), 6.0f);
        set (rig.p, qn::ids::keep (k), 1.0f);
    }

    ASSERT_TRUE (rig.p.show().loadPreset ("Rules "));
    finishLoads (rig.p);
    EXPECT_EQ (rig.p.show().presetName(), "Rules");

    EXPECT_EQ (rig.p.show().pads().content (2).path, a.getFullPathName()) << "3abc counts as 3";
    EXPECT_FLOAT_EQ (value (rig.p, qn::ids::gain (2)), -3.5f);
    EXPECT_EQ (value (rig.p, qn::ids::keep (2)), 1.0f);
    EXPECT_EQ (value (rig.p, qn::ids::loop (2)), 1.0f);
    EXPECT_EQ (value (rig.p, qn::ids::noTrigger (2)), 1.0f);

    EXPECT_EQ (rig.p.show().pads().content (4).path, b.getFullPathName()) << "the later of two elements wins";
    EXPECT_FLOAT_EQ (value (rig.p, qn::ids::gain (4)), 10.0f);
    EXPECT_EQ (value (rig.p, qn::ids::keep (4)), 0.0f);
    EXPECT_EQ (value (rig.p, qn::ids::noTrigger (4)), 1.0f);

    EXPECT_TRUE (rig.p.show().pads().content (5).path.isEmpty()) << "a Pad without file empties its pad";
    EXPECT_FLOAT_EQ (value (rig.p, qn::ids::gain (5)), -2.0f) << "+6 counts as 6";
    for (int k : { 0, 1, 3, 6, 15 })
    {
        EXPECT_TRUE (rig.p.show().pads().content (k).path.isEmpty()) << "pad " << k + 1;
        EXPECT_EQ (value (rig.p, qn::ids::gain (k)), 0.0f);
        EXPECT_EQ (value (rig.p, qn::ids::keep (k)), 0.0f);
    }
}

TEST (Presets, LoadLeavesAPadWithTheSameFilePlaying)
{
    PresetRig rig;
    Harness h;
    h.processor.show().setPresetFolder (rig.p.show().presetFolder());
    const auto a = writeAudio (rig.temp.file ("a.wav"), Codec::wav, 48000.0, 2, 96000, dc);
    ASSERT_TRUE (h.processor.show().loadPad (0, a));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    const auto sample = h.processor.show().pads().sample (0);

    rig.write ("Same", "<QNVorrelPreset><Pad index=\"1\" file=\"" + a.getFullPathName() + "\" gain=\"-6.0\"/></QNVorrelPreset>");
    ASSERT_TRUE (h.processor.show().loadPreset ("Same"));
    h.run (64);
    EXPECT_EQ (h.processor.show().pads().sample (0), sample);
    EXPECT_TRUE (h.processor.voices().isPlaying (0)) << "the voice goes on";
    EXPECT_FLOAT_EQ (value (h.processor, qn::ids::gain (0)), -6.0f) << "the parameters still apply";
}

TEST (Presets, AMissingFileIsTriedAgainOnEveryLoad)
{
    PresetRig rig;
    const auto later = rig.temp.file ("later.wav");
    rig.write ("Retry", "<QNVorrelPreset><Pad index=\"2\" file=\"" + later.getFullPathName() + "\"/></QNVorrelPreset>");

    ASSERT_TRUE (rig.p.show().loadPreset ("Retry"));
    finishLoads (rig.p);
    EXPECT_TRUE (rig.p.show().pads().content (1).missing);
    EXPECT_EQ (rig.p.show().pads().content (1).name, "later");

    writeAudio (later, Codec::wav, 48000.0, 2, 480, dc);
    ASSERT_TRUE (rig.p.show().loadPreset ("Retry"));
    finishLoads (rig.p);
    EXPECT_FALSE (rig.p.show().pads().content (1).missing);
    EXPECT_TRUE (rig.p.show().pads().sample (1));
}

TEST (Presets, UnreadablePresetsChangeNothing)
{
    struct Case
    {
        const char* what;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { "no such preset", "Typed text", nullptr },
        { "not XML", "Broken", "<QNVorrelPreset><Pad index=\"1\"" },
        { "other root", "Other", "<SomethingElse><Pad index=\"1\"/></SomethingElse>" },
        { "empty file", "Empty", "" },
        // Found by fuzzing: JUCE's XML parser never finished on this.
        { "processing instruction in an element", "Looping", "<?xml version=\"1.0\"?>\r\n<QNVorrelPreset><?xml ?>x</QNVorrelPreset>" },
    };
    for (const auto& c : cases)
    {
        PresetRig rig;
        if (c.text != nullptr)
            rig.write (c.name, c.text);
        rig.p.show().markPadMissing (0, "/kept.wav");
        set (rig.p, qn::ids::gain (0), 3.0f);
        restorePresetName (rig.p, "Before");
        EXPECT_FALSE (rig.p.show().loadPreset (c.name)) << c.what;
        EXPECT_EQ (rig.p.show().pads().content (0).path, "/kept.wav") << c.what;
        EXPECT_FLOAT_EQ (value (rig.p, qn::ids::gain (0)), 3.0f) << c.what;
        EXPECT_EQ (rig.p.show().presetName(), "Before") << c.what;
    }
}

TEST (Presets, TextThatIsNotUtf8IsRefused)
{
    // Bytes that made JUCE's XML parser read past its text, as a state blob found by fuzzing.
    PresetRig rig;
    juce::MemoryBlock bytes;
    fixture ("state-invalid-utf8.bin").loadFileAsData (bytes);
    rig.p.show().presetFolder().createDirectory();
    rig.p.show().presetFile ("Broken").replaceWithData (bytes.begin() + 8, bytes.getSize() - 8);
    rig.p.show().markPadMissing (0, "/kept.wav");
    EXPECT_FALSE (rig.p.show().loadPreset ("Broken"));
    EXPECT_EQ (rig.p.show().pads().content (0).path, "/kept.wav");
}

TEST (Presets, ExternalEntitiesAreNeverRead)
{
    PresetRig rig;
    const auto secret = rig.temp.file ("secret.txt");
    secret.replaceWithText ("/the/secret/content.wav");
    // The parameter entity p would read the secret file; the entity e would then carry its
    // text into the pad's file attribute.
    rig.write ("Hostile", "<?xml version=\"1.0\"?>\n"
                          "<!DOCTYPE QNVorrelPreset [<!ENTITY % p SYSTEM \"" + secret.getFullPathName() + "\"> "
                          "<!ENTITY e %p; >]>\n"
                          "<QNVorrelPreset><Pad index=\"1\" file=\"&e;\"/></QNVorrelPreset>");
    rig.p.show().loadPreset ("Hostile");
    for (int k = 0; k < 16; ++k)
        EXPECT_FALSE (rig.p.show().pads().content (k).path.contains ("secret")) << "pad " << k + 1;
}

TEST (Presets, AnEmptyPresetEmptiesEveryPad)
{
    PresetRig rig;
    ASSERT_EQ (rig.p.show().savePreset ("Blank"), Save::saved);
    EXPECT_FALSE (rig.p.show().presetFile ("Blank").loadFileAsString().contains ("<Pad"));

    for (int k = 0; k < 16; ++k)
    {
        rig.p.show().markPadMissing (k, "/x.wav");
        set (rig.p, qn::ids::loop (k), 1.0f);
        set (rig.p, qn::ids::gain (k), -20.0f);
    }
    ASSERT_TRUE (rig.p.show().loadPreset ("Blank"));
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_TRUE (rig.p.show().pads().content (k).path.isEmpty());
        EXPECT_EQ (value (rig.p, qn::ids::loop (k)), 0.0f);
        EXPECT_EQ (value (rig.p, qn::ids::gain (k)), 0.0f);
    }
}

TEST (Presets, NamesAreListedNaturallyFromTheFolderOnly)
{
    PresetRig rig;
    EXPECT_TRUE (rig.p.show().presetNames().isEmpty()) << "a missing folder lists nothing";
    for (auto name : { "Show 10", "Show 2", "Beta", "alpha" })
        rig.write (name, "<QNVorrelPreset/>");
    rig.p.show().presetFolder().getChildFile ("notes.txt").replaceWithText ("x");
    rig.p.show().presetFolder().getChildFile ("Sub").createDirectory();
    rig.p.show().presetFolder().getChildFile ("Sub/Hidden.qnvorrel").replaceWithText ("<QNVorrelPreset/>");
    rig.p.show().presetFolder().getChildFile ("Folder.qnvorrel").createDirectory();

    EXPECT_EQ (rig.p.show().presetNames(), (juce::StringArray { "alpha", "Beta", "Show 2", "Show 10" }));
}

TEST (Presets, DeleteOnlyListedPresetsAndForgetTheCurrentOne)
{
    PresetRig rig;
    rig.write ("Current", "<QNVorrelPreset/>");
    rig.write ("Other", "<QNVorrelPreset/>");
    restorePresetName (rig.p, "Current");

    EXPECT_FALSE (rig.p.show().deletePreset ("")) << "empty";
    EXPECT_FALSE (rig.p.show().deletePreset ("current")) << "names compare exactly";
    EXPECT_FALSE (rig.p.show().deletePreset ("Absent"));

    EXPECT_TRUE (rig.p.show().deletePreset ("Other "));
    EXPECT_EQ (rig.p.show().presetName(), "Current");
    EXPECT_TRUE (rig.p.show().deletePreset ("Current"));
    EXPECT_TRUE (rig.p.show().presetName().isEmpty());
    EXPECT_TRUE (rig.p.show().presetNames().isEmpty());
}
} // namespace

#include "engine/state/LeadingInt.h"

namespace
{
TEST (LeadingInt, ReadsSignAndDigitsAtTheStartAndHoldsHugeNumbersAtTheRangesEnd)
{
    // Leading blanks and one sign are accepted, then digits up to the first other character, so
    // "0.85" gives 0 and the second sign in "+-3" leaves no digits. 4294967299 is 2^32 + 3 and
    // would wrap to 3 in 32 bits; it has to stop at the maximum. The minimum is written as a
    // subtraction because 2147483648 does not fit an int.
    const std::pair<const char*, int> cases[] = {
        { "3", 3 },           { "3abc", 3 },   { "  +6", 6 },    { "\t-2x", -2 },  { "word", 0 },
        { "", 0 },            { "+", 0 },      { "-", 0 },       { "0.85", 0 },    { "85%", 85 },
        { "85\n", 85 },       { "+-3", 0 },    { "007", 7 },
        { "4294967299", 2147483647 },          { "-99999999999999999999", -2147483647 - 1 },
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ (qn::leadingInt (text), number) << text;
}
} // namespace
