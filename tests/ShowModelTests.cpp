#include <gtest/gtest.h>

#include <thread>

#include "Fixtures.h"
#include "engine/show/Show.h"
#include "engine/show/ShowCommands.h"

// The show and its commands on their own, without a processor or a host: what they need of
// one (the pads' levels and switches) is a plain record here.
namespace
{
using namespace qn::test;

struct PlainSettings : qn::PadSettings
{
    qn::PadControls controls (int pad) const override { return pads[(size_t) pad]; }
    void change (int pad, const qn::PadControls& next) override { pads[(size_t) pad] = next; }
    void setLevel (int pad, float db) override
    {
        pads[(size_t) pad].gainDb = db;
        levelsSet.push_back ({ pad, db });
    }
    void resetToDefaults (int pad) override { pads[(size_t) pad] = {}; }

    std::array<qn::PadControls, qn::numPads> pads {};
    std::vector<std::pair<int, float>> levelsSet;
};

struct ShowRig
{
    explicit ShowRig (const juce::File& presets) { show.setPresetFolder (presets); }

    void finishLoads()
    {
        const auto giveUp = juce::Time::getMillisecondCounter() + 60'000;
        while (show.isLoading() && juce::Time::getMillisecondCounter() < giveUp)
            if (! pumpMessages())
                juce::Thread::sleep (1);
    }

    PlainSettings settings;
    qn::Voices voices;
    qn::StreamWatch watch { voices };
    qn::Show show { settings, voices, watch };
};

juce::File tone (const TempFolder& temp, const juce::String& name)
{
    return writeAudio (temp.file (name), Codec::wav, 48000.0, 2, 4800, [] (int, int64_t k) { return (float) (k % 100) / 200.0f; });
}

TEST (ShowModel, APresetCarriesEachPadsFileAndSettingsToAnotherShow)
{
    TempFolder temp;
    const auto presets = temp.file ("presets");
    ShowRig first (presets);
    ASSERT_TRUE (first.show.loadPad (0, tone (temp, "intro.wav")));
    ASSERT_TRUE (first.show.loadPad (5, tone (temp, "bed.wav")));
    first.show.markPadMissing (9, temp.file ("gone.wav").getFullPathName());
    first.settings.change (0, { -6.0f, true, false, false });
    first.settings.change (5, { 2.5f, false, true, true });
    ASSERT_EQ (first.show.savePreset (" Evening "), qn::Show::PresetSave::saved);

    ShowRig second (presets);
    // What the preset does not name is emptied and set back to a new show's settings.
    ASSERT_TRUE (second.show.loadPad (3, tone (temp, "other.wav")));
    second.settings.change (3, { -12.0f, true, true, true });
    ASSERT_TRUE (second.show.loadPreset ("Evening"));
    second.finishLoads();

    EXPECT_EQ (second.show.presetName(), "Evening");
    EXPECT_EQ (second.show.pads().content (0).name, "intro");
    EXPECT_EQ (second.show.pads().content (5).name, "bed");
    EXPECT_TRUE (second.show.pads().content (9).missing);
    EXPECT_TRUE (second.show.pads().content (3).name.isEmpty() && ! second.show.pads().content (3).missing);
    const struct
    {
        int pad;
        qn::PadControls expected;
    } cases[] = { { 0, { -6.0f, true, false, false } }, { 5, { 2.5f, false, true, true } }, { 3, {} }, { 9, {} } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pad);
        const auto got = second.settings.controls (c.pad);
        EXPECT_FLOAT_EQ (got.gainDb, c.expected.gainDb);
        EXPECT_EQ (got.keep, c.expected.keep);
        EXPECT_EQ (got.loop, c.expected.loop);
        EXPECT_EQ (got.noTrigger, c.expected.noTrigger);
    }
}

TEST (ShowModel, TheSessionsPartRestoresFilesMissingOnesAndThePresetName)
{
    TempFolder temp;
    ShowRig first (temp.file ("presets"));
    ASSERT_TRUE (first.show.loadPad (2, tone (temp, "sting.wav")));
    first.show.markPadMissing (7, temp.file ("away.wav").getFullPathName());
    first.show.waitForMeasurements();
    ASSERT_EQ (first.show.savePreset ("Night"), qn::Show::PresetSave::saved);
    juce::ValueTree state ("QNPads");
    first.show.saveTo (state);

    ShowRig second (temp.file ("presets"));
    second.show.restoreFrom (state);
    second.finishLoads();
    EXPECT_EQ (second.show.presetName(), "Night");
    EXPECT_EQ (second.show.pads().content (2).name, "sting");
    EXPECT_TRUE (second.show.pads().content (7).missing);
    EXPECT_EQ (second.show.pads().content (7).path, temp.file ("away.wav").getFullPathName());
    // The measured loudness came with the file: nothing to measure again.
    EXPECT_TRUE (second.show.padLoudnessFigures (2).has_value());
}

TEST (ShowModel, EachCommandReachesItsPartAndAPadOutOfRangeNothing)
{
    using C = qn::ShowCommand;
    struct Case
    {
        const char* name;
        C command;
        int triggers3, stops3;
        bool stopAll, fadeAll, measure;
        int page = 0;
    };
    const Case cases[] = {
        { "fire", C::fire (3), 1, 0, false, false, false },
        { "stop", C::stop (3), 0, 1, false, false, false },
        { "stop all", C::stopAll(), 0, 0, true, false, false },
        { "fade all", C::fadeAll(), 0, 0, false, true, false },
        { "measure", C::measure(), 0, 0, false, false, true },
        { "fire past the last pad", C::fire (qn::numPads), 0, 0, false, false, false },
        { "stop before the first", C::stop (-1), 0, 0, false, false, false },
        { "level past the last pad", C::level (qn::numPads, -3.0f), 0, 0, false, false, false },
        { "page 3", C::page (2), 0, 0, false, false, false, 2 },
        { "page past the last", C::page (qn::numPages), 0, 0, false, false, false, 0 },
        { "next page", C::pageStep (1), 0, 0, false, false, false, 1 },
        { "previous page from the first", C::pageStep (-1), 0, 0, false, false, false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PlainSettings settings;
        qn::Voices voices;
        qn::ClickMeasurement measurement (nullptr, nullptr, [] () noexcept -> int64_t { return 0; });
        qn::Pages pages;
        qn::ShowCommands commands (voices, measurement, settings, pages);
        commands.send (c.command);
        pumpMessages();
        EXPECT_EQ (voices.pendingTriggers (3), c.triggers3);
        EXPECT_EQ (voices.pendingStops (3), c.stops3);
        EXPECT_EQ (voices.stopAllPending(), c.stopAll);
        EXPECT_EQ (voices.fadeAllPending(), c.fadeAll);
        EXPECT_EQ (measurement.requestPending(), c.measure);
        EXPECT_TRUE (settings.levelsSet.empty());
        EXPECT_EQ (pages.current(), c.page);
    }
}

TEST (ShowModel, ABurstOfLevelsSetsEachPadOnceToItsLast)
{
    PlainSettings settings;
    qn::Voices voices;
    qn::ClickMeasurement measurement (nullptr, nullptr, [] () noexcept -> int64_t { return 0; });
    qn::Pages pages;
    qn::ShowCommands commands (voices, measurement, settings, pages);
    // From another thread, as the OSC server sends them.
    std::thread sender ([&]
    {
        for (int k = 0; k <= 40; ++k)
            commands.send (qn::ShowCommand::level (1, -40.0f + (float) k));
        commands.send (qn::ShowCommand::level (6, -9.0f));
    });
    sender.join();
    EXPECT_TRUE (settings.levelsSet.empty()) << "a level is set on the message thread only";
    while (pumpMessages())
    {
    }
    const std::vector<std::pair<int, float>> expected { { 1, 0.0f }, { 6, -9.0f } };
    EXPECT_EQ (settings.levelsSet, expected);
}
} // namespace
