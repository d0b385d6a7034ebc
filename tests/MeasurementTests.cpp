/*
 * Checks the click's waveform on its own, then whole measurement runs on a rig that feeds a
 * processor audio in blocks. A run begins when a block takes the pending request, and how far it
 * gets depends on the frames run after that, so the frame counts in the tests decide which clicks
 * have been sent. Results are read from three sides: the recorded speaker and main output, the
 * processor's state and counters, and the table through which the processor publishes run id,
 * clicks sent, detections and delay.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.h"
#include "MeasureClock.h"
#include "engine/shared/ClickWave.h"
#include "engine/shared/SharedFiles.h"

namespace
{
using namespace qn::test;

// The length comes to two milliseconds of frames: 44100 Hz gives 88.2, hence 88. At 1000 Hz that
// would be only 2 frames, so the lower limit of 8 applies.
TEST (ClickWave, LengthCentreAndPeak)
{
    struct Case
    {
        double rate;
        size_t frames;
    };
    EXPECT_EQ (qn::makeClickWave (1000.0).size(), 8u) << "never shorter than 8 frames";
    for (const auto& c : { Case { 48000.0, 96 }, Case { 44100.0, 88 }, Case { 96000.0, 192 } })
    {
        const auto wave = qn::makeClickWave (c.rate);
        ASSERT_EQ (wave.size(), c.frames) << c.rate;
        const auto peak = std::max_element (wave.begin(), wave.end(),
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ ((size_t) (peak - wave.begin()), c.frames / 2) << c.rate;
        EXPECT_NEAR (wave.front(), 0.0f, 1e-6f);
    }
    // The search above ignores the sign; this pins the centre sample, 96 / 2 = 48, to a positive
    // 0.5.
    EXPECT_NEAR (qn::makeClickWave (48000.0)[48], 0.5f, 1e-3f);
}

TEST (Measurement, FirstClickStartsAfterSevenTenthsOfASecondAndIsTimedAtItsCentre)
{
    MeasureRig rig;
    // 40000 frames are 0.83 s at 48 kHz, enough for the first click, which is over 33695 frames
    // after the request, and too few for a second.
    rig.requestAndRun (40000);

    // The block that took the request starts at rig.requestFrame. The window is 0 at both
    // ends of the 96 frames, so the first and last sounding frames are one inside.
    const auto start = rig.requestFrame + 33599;
    EXPECT_EQ (rig.firstSpeakerFrame(), start + 1);
    EXPECT_EQ (rig.lastSpeakerFrameBefore (start + 1000), start + 94);
    EXPECT_EQ (rig.processor().clicksSent(), 1);
    // Truncated to the nanosecond from seconds in double precision: within a nanosecond or two.
    EXPECT_NEAR ((double) rig.processor().measure().clickTimes()[0], (double) rig.timeOfFrame (start + 48), 2.0);
    EXPECT_NEAR (rig.speakerLeft()[(size_t) (start + 48)], 0.5f, 1e-3f);
    EXPECT_EQ (rig.speakerRight()[(size_t) (start + 48)], rig.speakerLeft()[(size_t) (start + 48)]);
    for (const auto v : rig.mainLeft())
        ASSERT_EQ (v, 0.0f) << "the click reached Main";
}

TEST (Measurement, ClickLevelFollowsSpeakerButNotItsMute)
{
    struct Case
    {
        const char* what;
        float spk;
        bool mute;
        float peak;
    };
    // A full-level click peaks at 0.5. At -60 dB the expected 0.05 is 0.5 at -20 dB, so the
    // click's level stops falling there; +6 dB gives about 0.998.
    const Case cases[] = {
        { "spk -60 dB", -60.0f, false, 0.05f },
        { "spk 0 dB, muted", 0.0f, true, 0.5f },
        { "spk +6 dB", 6.0f, false, 0.5f * std::pow (10.0f, 6.0f / 20.0f) },
    };
    for (const auto& c : cases)
    {
        MeasureRig rig;
        rig.setParameter (qn::ids::speaker, c.spk);
        rig.setParameter (qn::ids::speakerMute, c.mute ? 1.0f : 0.0f);
        rig.requestAndRun (36000);
        float peak = 0.0f;
        for (const auto v : rig.speakerLeft())
            peak = std::max (peak, std::abs (v));
        EXPECT_NEAR (peak, c.peak, c.peak * 2e-3f) << c.what;
    }
}

TEST (Measurement, RunIdsCountOnAndSkipZero)
{
    struct Case
    {
        int32_t before, after;
    };
    // -1 counts on to 0, which is skipped, so 1 follows. The largest 32-bit value wraps round to
    // the smallest instead of overflowing.
    for (const auto& c : { Case { -1, 1 }, Case { 0, 1 }, Case { 41, 42 }, Case { 2147483647, -2147483647 - 1 } })
    {
        MeasureRig rig;
        auto* table = rig.processor().measure().table();
        ASSERT_NE (table, nullptr);
        // Written before the request, so the run has to count on from the id found in the table;
        // the 17 stands for detections left by an earlier run.
        table->run = c.before;
        table->count = 17;
        rig.requestAndRun (480);
        EXPECT_EQ (table->run.load(), c.after) << c.before;
        EXPECT_EQ (rig.processor().measure().runId(), c.after);
        EXPECT_EQ (table->count.load(), 0) << "a new run clears the detections";
        EXPECT_EQ (rig.processor().measureState(), qn::MeasureState::running);
    }
}

TEST (Measurement, RunLastsAboutSixSecondsAtAnyRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        MeasureRig rig (rate);
        rig.requestAndRun (480);
        int64_t frames = 480;
        int sent = 0;
        // The limit of 8 s makes a run that never finishes fail the checks below instead of
        // looping for ever.
        while (rig.processor().measureState() == qn::MeasureState::running && frames < (int64_t) (8 * rate))
        {
            rig.runFrames (480);
            frames += 480;
            // The table's count goes back to 0 when the run ends, so its highest value has to be
            // caught while the blocks are running.
            sent = std::max (sent, rig.processor().measure().table()->sent.load());
        }
        EXPECT_EQ (rig.processor().measureState(), qn::MeasureState::finished) << rate;
        // The end is only noticed at a block boundary, so the tolerance is one block plus a
        // millisecond: 0.011 s at 48 kHz.
        EXPECT_NEAR ((double) frames / rate, 6.08, 480.0 / rate + 1e-3) << rate;
        EXPECT_EQ (sent, 5);
        EXPECT_EQ (rig.processor().measure().table()->sent.load(), 0) << "sent is cleared when the run ends";
        EXPECT_EQ (rig.processor().clicksSent(), 5);
        EXPECT_EQ (rig.clickCount(), 5);
    }
}

TEST (Measurement, PreparingAgainAbandonsARun)
{
    MeasureRig rig;
    rig.requestAndRun (40000);
    ASSERT_EQ (rig.processor().measureState(), qn::MeasureState::running);
    rig.processor().prepareToPlay (48000.0, 480);
    EXPECT_EQ (rig.processor().measureState(), qn::MeasureState::idle);
    // 40000 + 96000 frames are 2.83 s, well inside a run of about 6.08 s, so a run that had
    // survived would still show as running here.
    rig.runFrames (96000);
    EXPECT_EQ (rig.processor().measureState(), qn::MeasureState::idle);
    EXPECT_EQ (rig.clickCount(), 1) << "no click after the abandoned run";
}

TEST (Measurement, EveryBlockPublishesTheDelayInForce)
{
    MeasureRig rig;
    rig.setParameter (qn::ids::delay, 120.0f);
    rig.setParameter (qn::ids::fine, -2.5f);
    auto* table = rig.processor().measure().table();
    ASSERT_NE (table, nullptr);
    // Cleared by hand so that the values read below must come from the next block. No measurement
    // is requested: the delay, 120 - 2.5 = 117.5 ms, is published regardless.
    table->present = 0;
    table->beat = 0;
    rig.runFrames (480);
    EXPECT_FLOAT_EQ (table->delayMs.load(), 117.5f);
    EXPECT_EQ (table->present.load(), 1);
    EXPECT_NE (table->beat.load(), 0u);
}

TEST (Measurement, WithoutATableNoRunStarts)
{
    MeasureRig rig (48000.0, 480, MeasureRig::Table::none);
    rig.requestAndRun (40000);
    EXPECT_TRUE (rig.processor().measure().requestPending()) << "the request stays untaken";
    EXPECT_EQ (rig.processor().measureState(), qn::MeasureState::idle);
    EXPECT_EQ (rig.clickCount(), 0);
}

TEST (Measurement, ARequestDuringARunRestartsIt)
{
    MeasureRig rig;
    rig.requestAndRun (40000);
    const auto firstId = rig.processor().measure().runId();
    // 480 frames are far short of the 0.7 s before a first click, so a count of 0 shows that the
    // restart also reset the clicks sent.
    rig.requestAndRun (480);
    EXPECT_EQ (rig.processor().measure().runId(), firstId + 1);
    EXPECT_EQ (rig.processor().clicksSent(), 0);
    EXPECT_EQ (rig.processor().measureState(), qn::MeasureState::running);
}

TEST (Measurement, WithoutSpeakerBusTheRunStillTimesItsClicks)
{
    MeasureRig rig;
    auto layout = rig.processor().getBusesLayout();
    layout.outputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (rig.processor().setBusesLayout (layout));
    // Prepares again under the new layout before the run, which must count its click with no
    // speaker output to play it on.
    rig.processor().prepareToPlay (48000.0, 480);
    rig.requestAndRun (40000);
    EXPECT_EQ (rig.processor().clicksSent(), 1);
    for (const auto v : rig.mainLeft())
        ASSERT_EQ (v, 0.0f);
}
} // namespace
