#include <gtest/gtest.h>

#include "Fixtures.h"
#include "StateBlob.h"
#include "engine/state/CueFields.h"

// Each pad's cue settings: how they are kept and read back (whatever a file holds), what a
// second press does, and when a tile warns of a pad's end.
namespace
{
using namespace qn::test;
using Press = qn::CueSettings::SecondPress;

float dc (int, int64_t)
{
    return 0.25f;
}

qn::CueSettings writtenAndReadBack (const qn::CueSettings& cue)
{
    const auto fields = qn::cueFields (cue);
    return qn::readCueFields ([&fields] (const char* name)
    {
        for (const auto& [field, text] : fields)
            if (juce::String (field) == name)
                return text;
        return juce::String();
    });
}

TEST (CueSettings, FieldsReadBackOnlyWhatIsInRange)
{
    const struct
    {
        const char* what;
        const char* colour;
        const char* label;
        const char* press;
        qn::CueSettings expected;
    } cases[] = {
        { "all given", "3", "Walk-in", "ignore", { 3, "Walk-in", Press::ignore } },
        { "none given", "", "", "", {} },
        { "colour 8, the last", "8", "", "", { 8, "", Press::stop } },
        { "colour 9", "9", "", "", {} },
        { "colour 0", "0", "", "", {} },
        { "colour -1", "-1", "", "", {} },
        { "colour 3x", "3x", "", "", {} },
        { "colour of many digits", "0000003", "", "", {} },
        { "a label of two lines and a tab", "", "Intro\n\tmusic", "", { 0, "Intromusic", Press::stop } },
        { "a label past 40 characters", "", "A label of far more than forty characters in all", "",
          { 0, "A label of far more than forty character", Press::stop } },
        { "press in capitals", "", "", "IGNORE", {} },
        { "press of another word", "", "", "restart please", {} },
        { "restart", "", "", "restart", { 0, "", Press::restart } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = qn::readCueFields ([&c] (const char* name) -> juce::String
        {
            const juce::String field (name);
            return field == "colour" ? c.colour : field == "label" ? c.label : field == "press" ? c.press : "";
        });
        EXPECT_EQ (read.colour, c.expected.colour);
        EXPECT_EQ (read.label, c.expected.label);
        EXPECT_EQ (read.secondPress, c.expected.secondPress);
        EXPECT_TRUE (writtenAndReadBack (read) == read) << "what is written reads back the same";
    }
}

TEST (CueSettings, TrimPointsReadBackOnlyInRangeAndInOrder)
{
    const struct
    {
        const char* in;
        const char* out;
        int inMs, outMs;
    } cases[] = {
        { "", "", 0, -1 },
        { "250", "1500", 250, 1500 },
        { "", "900", 0, 900 },
        { " 250 ", "0001500", 250, 1500 },
        { "86400000", "", qn::CueSettings::mostTrimMs, -1 },
        // An out point at or before the in point plays to the end.
        { "1500", "250", 1500, -1 },
        { "500", "500", 500, -1 },
        { "-5", "-1", 0, -1 },
        { "12.5", "1e3", 0, -1 },
        { "86400001", "999999999999", 0, -1 },
        { "250ms", "0x100", 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.in) + " to " + c.out);
        const auto read = qn::readCueFields ([&c] (const char* name) -> juce::String
        {
            const juce::String field (name);
            return field == "trimin" ? c.in : field == "trimout" ? c.out : "";
        });
        EXPECT_EQ (read.trimInMs, c.inMs);
        EXPECT_EQ (read.trimOutMs, c.outMs);
        EXPECT_TRUE (writtenAndReadBack (read) == read);
    }
}

// A pad trimmed to 1 s of its 3 s counts that second down, and a restart starts it again from
// its in point, crossfading from where it was.
TEST (CueSettings, ATrimmedPadCountsItsRangeAndRestartsFromItsInPoint)
{
    constexpr double rate = 48000.0;
    const auto value = [] (double k) { return k / 480000.0; };
    Harness h (64, rate);
    auto& p = h.processor;
    ASSERT_TRUE (h.load (3, rate, 48000 * 3, [&] (int, int64_t k) { return (float) value ((double) k); }));
    qn::CueSettings cue;
    cue.secondPress = Press::restart;
    cue.trimInMs = 1000;
    cue.trimOutMs = 2000;
    p.show().setCue (3, cue);
    EXPECT_DOUBLE_EQ (p.show().padView (3).seconds, 1.0);
    h.run (64);
    const auto from = h.speakerLeft.size();
    p.commands().send (qn::ShowCommand::fire (3));
    h.run (960);
    p.commands().send (qn::ShowCommand::fire (3));
    h.run (24000 - 960);
    for (int k = 0; k < 2000; ++k)
    {
        double expected = value (48000 + k);
        if (k >= 960)
        {
            const auto m = k - 960;
            expected = m < 240 ? (m + 1) / 240.0 * value (48000 + m) + (240 - m) / 240.0 * value (48000 + 960 + m)
                               : value (48000 + m);
        }
        ASSERT_NEAR (h.speakerLeft[from + (size_t) k], expected, 1e-6) << "frame " << k;
    }
    const auto view = p.show().padView (3);
    EXPECT_TRUE (view.playing);
    EXPECT_NEAR (view.secondsLeft(), 0.52, 0.01) << "counted down from the restart, inside the range";
    h.run (48000);
    EXPECT_FALSE (p.voices().isPlaying (3)) << "ended at the out point";
    EXPECT_NEAR (h.speakerLeft[from + 960 + 47999], value (48000 + 47999), 1e-6) << "the out point's last frame";
    EXPECT_EQ (h.speakerLeft[from + 960 + 48000], 0.0f);
}

// The points belong to the file they were set on: another file dropped or chosen onto the pad
// plays whole, keeping the pad's colour and label; a preset brings its own points.
TEST (CueSettings, AnotherFileOnATrimmedPadPlaysWhole)
{
    Harness h;
    auto& p = h.processor;
    p.show().setPresetFolder (h.temp.file ("presets"));
    ASSERT_TRUE (h.load (2, 48000.0, 48000 * 4, dc));
    qn::CueSettings cue { 4, "Sting", Press::stop };
    cue.trimInMs = 500;
    cue.trimOutMs = 2500;
    p.show().setCue (2, cue);
    ASSERT_EQ (p.show().savePreset ("Trimmed"), qn::Show::PresetSave::saved);

    const auto other = writeAudio (h.temp.file ("other.wav"), Codec::wav, 48000.0, 2, 48000 * 3, dc, 16);
    p.show().loadPadsInBackground (2, { other });
    finishLoads (p);
    ASSERT_EQ (p.show().pads().content (2).name, "other");
    const auto now = p.show().cue (2);
    EXPECT_FALSE (now.isTrimmed());
    EXPECT_EQ (now.colour, 4);
    EXPECT_EQ (now.label, "Sting");
    EXPECT_DOUBLE_EQ (p.show().padView (2).seconds, 3.0);

    ASSERT_TRUE (p.show().loadPreset ("Trimmed"));
    finishLoads (p);
    EXPECT_TRUE (p.show().cue (2) == cue) << "a preset's points are its file's";
}

TEST (CueSettings, ASecondPressStopsOrIsIgnoredAsThePadSays)
{
    enum class Act { fire, stop, block };
    const struct
    {
        const char* what;
        Press press;
        std::vector<Act> acts;
        bool playingAfter;
    } cases[] = {
        { "stop: fire, fire", Press::stop, { Act::fire, Act::block, Act::fire, Act::block }, false },
        { "ignore: fire, fire", Press::ignore, { Act::fire, Act::block, Act::fire, Act::block }, true },
        { "ignore: fire, fire, fire", Press::ignore, { Act::fire, Act::block, Act::fire, Act::fire, Act::block }, true },
        { "ignore: a stop still stops", Press::ignore, { Act::fire, Act::block, Act::stop, Act::block }, false },
        { "ignore: two fires in one block start once", Press::ignore, { Act::fire, Act::fire, Act::block }, true },
        { "restart: fire, fire", Press::restart, { Act::fire, Act::block, Act::fire, Act::block }, true },
        { "restart: a stop still stops", Press::restart, { Act::fire, Act::block, Act::fire, Act::stop, Act::block }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        auto& p = h.processor;
        ASSERT_TRUE (h.load (4, 48000.0, 48000 * 10, dc));
        h.setParameter (qn::ids::fade, 10.0f);
        p.show().setCue (4, { 0, {}, c.press });
        for (const auto act : c.acts)
        {
            switch (act)
            {
                case Act::fire: p.commands().send (qn::ShowCommand::fire (4)); break;
                case Act::stop: p.commands().send (qn::ShowCommand::stop (4)); break;
                case Act::block: h.run (64); break;
            }
        }
        h.run (4800);  // past a 10 ms fade
        EXPECT_EQ (p.voices().isPlaying (4), c.playingAfter);
    }
}

// A pad of constant level 0.25 with its own fades, pressed as the case says, against the shape
// written out by hand: the level of each frame of Speaker.
TEST (CueSettings, FadesInAndOutShapeEveryStartAndStopToTheFrame)
{
    constexpr double rate = 48000.0;
    const struct
    {
        const char* what;
        int fadeInMs, fadeOutMs;
        // 0.25 times this level at frame k of Speaker, from the fire's block on.
        std::function<double (int k)> level;
        // A stop sent after this many frames (the fire's block is 64), or never.
        int stopAt = -1;
    } cases[] = {
        { "no fade in", 0, -1, [] (int) { return 1.0; } },
        { "a 10 ms fade in", 10, -1, [] (int k) { return std::min (1.0, (k + 1) / 480.0); } },
        { "a 1 s fade in", 1000, -1, [] (int k) { return std::min (1.0, (k + 1) / 48000.0); } },
        { "a 20 ms fade out from a stop", 0, 20, [] (int k) { return k < 960 ? 1.0 : std::max (0.0, 1.0 - (k - 960 + 1) / 960.0); },
          960 },
        { "a stop during the fade in fades from where it was", 100, 10,
          [] (int k) { return k < 960 ? (k + 1) / 4800.0 : std::max (0.0, 960.0 / 4800.0 - (k - 960 + 1) / 480.0); }, 960 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h (64, rate);
        auto& p = h.processor;
        ASSERT_TRUE (h.load (2, rate, 48000 * 3, dc));
        qn::CueSettings cue;
        cue.fadeInMs = c.fadeInMs;
        cue.fadeOutMs = c.fadeOutMs;
        p.show().setCue (2, cue);
        h.run (64);
        const auto from = h.speakerLeft.size();
        p.commands().send (qn::ShowCommand::fire (2));
        if (c.stopAt >= 0)
        {
            h.run (c.stopAt);
            p.commands().send (qn::ShowCommand::stop (2));
        }
        h.run (2 * 48000 - (c.stopAt >= 0 ? c.stopAt : 0));
        for (int k = 0; k < 2 * 48000; ++k)
        {
            const auto expected = 0.25 * c.level (k);
            ASSERT_NEAR (h.speakerLeft[from + (size_t) k], expected, 2e-6) << "frame " << k;
        }
    }
}

// A ramp (each frame's value is its index over 480,000) restarted after 960 frames: the new
// start reads from frame 0 rising over 5 ms (240 frames) while the sound it left reads on and
// falls over the same frames, so that the output never jumps.
TEST (CueSettings, ARestartCrossfadesFromWhereItWasToTheStart)
{
    constexpr double rate = 48000.0;
    const auto ramp = [] (int, int64_t k) { return (float) ((double) k / 480000.0); };
    Harness h (64, rate);
    auto& p = h.processor;
    ASSERT_TRUE (h.load (3, rate, 48000 * 3, ramp));
    p.show().setCue (3, { 0, {}, Press::restart });
    h.run (64);
    const auto from = h.speakerLeft.size();
    p.commands().send (qn::ShowCommand::fire (3));
    h.run (960);
    p.commands().send (qn::ShowCommand::fire (3));
    h.run (2000);
    const auto value = [] (double k) { return k / 480000.0; };
    for (int k = 0; k < 960 + 1000; ++k)
    {
        double expected = value (k);
        if (k >= 960)
        {
            const auto m = k - 960;
            expected = m < 240 ? (m + 1) / 240.0 * value (m) + (240 - m) / 240.0 * value (960 + m) : value (m);
        }
        ASSERT_NEAR (h.speakerLeft[from + (size_t) k], expected, 1e-6) << "frame " << k;
    }
}

// A long file past its head cannot crossfade (its frames come from disk through the slot the
// new start takes): it fades out over 5 ms and starts again. A pad fired meanwhile, or a stop,
// cancels that second start, as they would cancel the sound itself.
TEST (CueSettings, ALongFileRestartsAfterItsFadeUnlessAnotherPadOrAStopCameFirst)
{
    const struct
    {
        const char* what;
        bool fireOther, stop;
        bool longPlays, otherPlays;
    } cases[] = {
        { "the restart alone starts again", false, false, true, false },
        { "another pad fired with it", true, false, false, true },
        { "a stop after it", false, true, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h (512);
        auto& p = h.processor;
        ASSERT_TRUE (h.load (0, 48000.0, 48000 * 31, dc));
        ASSERT_TRUE (h.load (1, 48000.0, 48000 * 2, dc));
        ASSERT_NE (p.show().pads().sample (0)->stream, nullptr) << "the long file plays from disk";
        p.show().setCue (0, { 0, {}, Press::restart });
        p.commands().send (qn::ShowCommand::fire (0));
        h.run (48000 * 6);
        p.commands().send (qn::ShowCommand::fire (0));
        if (c.fireOther)
            p.commands().send (qn::ShowCommand::fire (1));
        if (c.stop)
            p.commands().send (qn::ShowCommand::stop (0));
        h.run (48000 / 2);
        EXPECT_EQ (p.voices().isPlaying (0), c.longPlays);
        EXPECT_EQ (p.voices().isPlaying (1), c.otherPlays);
        if (c.longPlays)
        {
            EXPECT_LT (p.voices().progress (0), 1.0f / 31.0f) << "from the start again";
        }
    }
}

// A restart whose in point has its first frames on disk (here 50 ms before the end of a long
// file's head, which waits for the disk rather than play 50 ms and then a gap) cannot crossfade
// into a start that is silent while it waits, even from a sound still inside its head: the
// sound fades out over 5 ms first, from where it was, and starts again after.
TEST (CueSettings, ARestartThatWaitsForTheDiskFadesOutFirst)
{
    Harness h (64);
    auto& p = h.processor;
    p.setNonRealtime (true);
    ASSERT_TRUE (h.load (0, 48000.0, 48000 * 31, dc));
    ASSERT_NE (p.show().pads().sample (0)->stream, nullptr);
    qn::CueSettings cue { 0, {}, Press::restart };
    cue.trimInMs = 4950;
    p.show().setCue (0, cue);
    p.commands().send (qn::ShowCommand::fire (0));
    // 20 ms in: still inside the head, where a restart would crossfade from memory.
    h.run (960);
    ASSERT_EQ (h.speakerLeft.back(), 0.25f) << "playing from its in point";
    // Pressed as a show plays, where the new start's wait would leave the crossfade silent.
    p.setNonRealtime (false);
    const auto from = h.speakerLeft.size();
    p.commands().send (qn::ShowCommand::fire (0));
    h.run (256);
    for (int k = 0; k < 239; ++k)
        ASSERT_NEAR (h.speakerLeft[from + (size_t) k], 0.25 * (1.0 - (k + 1) / 240.0), 1e-6) << "frame " << k;
    p.setNonRealtime (true);
    h.run (48000 / 2);
    EXPECT_EQ (h.speakerLeft.back(), 0.25f) << "started again";
    EXPECT_TRUE (p.voices().isPlaying (0));
}

TEST (CueSettings, KeptWithTheSessionAndPresetsAndMovedWithThePad)
{
    Harness h;
    auto& p = h.processor;
    p.show().setPresetFolder (h.temp.file ("presets"));
    ASSERT_TRUE (h.load (1, 48000.0, 4800, dc));
    ASSERT_TRUE (h.load (40, 48000.0, 4800, dc));
    qn::CueSettings trimmed { 2, "Band in", Press::stop };
    trimmed.trimInMs = 120;
    trimmed.trimOutMs = 3400;
    p.show().setCue (1, { 5, "Applause", Press::ignore });
    p.show().setCue (40, trimmed);
    p.show().setEndWarningSeconds (15);
    p.show().setLocked (true);
    ASSERT_EQ (p.show().savePreset ("Cued"), qn::Show::PresetSave::saved);

    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    Harness restored;
    auto& q = restored.processor;
    q.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (q.show().cue (1) == (qn::CueSettings { 5, "Applause", Press::ignore }));
    EXPECT_TRUE (q.show().cue (40) == trimmed);
    EXPECT_EQ (q.show().endWarningSeconds(), 15);
    EXPECT_TRUE (q.show().isLocked());

    Harness fromPreset;
    auto& r = fromPreset.processor;
    r.show().setPresetFolder (h.temp.file ("presets"));
    r.show().setCue (7, { 1, "left over", Press::ignore });
    ASSERT_TRUE (r.show().loadPreset ("Cued"));
    EXPECT_TRUE (r.show().cue (1) == (qn::CueSettings { 5, "Applause", Press::ignore }));
    EXPECT_TRUE (r.show().cue (40) == trimmed);
    EXPECT_TRUE (r.show().cue (7).isDefault()) << "a pad the preset does not name is cued anew";

    // A pad moved by hand takes its cue along; a pad cleared by the operator loses it.
    q.show().exchangeSettings (1, 2);
    EXPECT_TRUE (q.show().cue (2) == (qn::CueSettings { 5, "Applause", Press::ignore }));
    EXPECT_TRUE (q.show().cue (1).isDefault());
    q.show().clearPadToDefaults (2);
    EXPECT_TRUE (q.show().cue (2).isDefault());
}

TEST (CueSettings, TheShowsSettingsReadSafelyFromAnySession)
{
    const struct
    {
        const char* attributes;
        int warning;
        bool locked;
    } cases[] = {
        { "", qn::Show::defaultEndWarning, false },
        { "endwarn=\"0\" lock=\"1\"", 0, true },
        { "endwarn=\"30\" lock=\"0\"", 30, false },
        { "endwarn=\"999\"", qn::Show::mostEndWarning, false },
        { "endwarn=\"-5\" lock=\"yes\"", qn::Show::defaultEndWarning, false },
        { "endwarn=\"ten\" lock=\"true\"", qn::Show::defaultEndWarning, false },
        { "endwarn=\"1e9\"", qn::Show::defaultEndWarning, false },
    };
    Harness h;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        const auto blob = stateBlob (juce::String ("<QNPads ") + c.attributes + "/>");
        h.processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (h.processor.show().endWarningSeconds(), c.warning);
        EXPECT_EQ (h.processor.show().isLocked(), c.locked);
    }
}

TEST (CueSettings, ASoundingPadWarnsDuringItsLastSecondsUnlessItLoops)
{
    Harness h;
    auto& p = h.processor;
    ASSERT_TRUE (h.load (0, 48000.0, 48000 * 3, dc));
    p.show().setEndWarningSeconds (2);
    EXPECT_FALSE (p.show().padView (0).ending) << "silent";
    p.commands().send (qn::ShowCommand::fire (0));
    h.run (48000 / 2);
    EXPECT_FALSE (p.show().padView (0).ending) << "2.5 s left";
    h.run (48000 * 3 / 4);
    EXPECT_TRUE (p.show().padView (0).ending) << "1.75 s left";

    h.setParameter (qn::ids::loop (0), 1.0f);
    EXPECT_FALSE (p.show().padView (0).ending) << "a loop has no end to warn of";
    h.setParameter (qn::ids::loop (0), 0.0f);
    p.show().setEndWarningSeconds (3);
    EXPECT_FALSE (p.show().padView (0).ending) << "a pad no longer than the warning has nothing to warn of";
    p.show().setEndWarningSeconds (0);
    EXPECT_FALSE (p.show().padView (0).ending) << "the warning off";
}
} // namespace
