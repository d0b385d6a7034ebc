#include <gtest/gtest.h>

#include <cmath>

#include "Fixtures.h"
#include "engine/shared/SharedFiles.h"

namespace
{
using namespace qn::test;

float tone (int, int64_t frame)
{
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) frame / 48000.0);
}

// A host changes its rate and block size while a pad sounds (a project's rate switched, an
// offline bounce at another block size): the pad goes on from where it was, at the file's
// own pitch at the new rate, first from the sound as it was (interpolated) and, once its
// conversion to the new rate has landed, from the converted sound. A fresh instance at the
// new rate, started with the same pad, is the reference: after the same stretch of the file,
// the two must give the same samples.
TEST (HostChanges, APadSoundingThroughARateAndBlockChangeGoesOnAtTheRightPitch)
{
    struct Case
    {
        double rate;
        int block;
        // Frames played at 48 kHz before the change: half a second is a whole number of frames
        // at every rate; a frame more is not, and the voice then goes on at the nearest frame.
        int played;
        // A file long enough to play from disk, changed past its head (rendered as offline,
        // so that the disk is always in time).
        bool fromDisk = false;
    };
    const Case cases[] = { { 44100.0, 64, 24000 }, { 96000.0, 1, 24000 }, { 48000.0, 8192, 24000 },
                           { 22050.0, 100, 24000 }, { 44100.0, 64, 24001 },
                           { 44100.0, 64, 6 * 48000, true }, { 96000.0, 512, 6 * 48000, true },
                           { 22050.0, 100, 6 * 48000 + 48, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.block) + ", after "
                      + juce::String (c.played) + " frames" + (c.fromDisk ? ", from disk" : ""));
        const auto playedFrames = c.played;
        const auto fileFrames = c.fromDisk ? 31 * 48000 : 96000;
        Harness changed (c.fromDisk ? 16 : 1, 48000.0);
        changed.processor.setNonRealtime (c.fromDisk);
        ASSERT_TRUE (changed.load (0, 48000.0, fileFrames, tone));
        ASSERT_EQ (changed.processor.show().pads().sample (0)->stream != nullptr, c.fromDisk);
        changed.processor.commands().send (qn::ShowCommand::fire (0));
        changed.run (playedFrames);

        changed.block = c.block;
        changed.processor.setRateAndBufferSizeDetails (c.rate, c.block);
        changed.processor.prepareToPlay (c.rate, c.block);
        changed.speakerLeft.clear();
        const auto tenth = (int) (0.1 * c.rate);
        changed.run (tenth);
        const auto bridged = changed.speakerLeft.size();
        // The conversion lands while the pad sounds; the next tenth comes from it.
        finishLoads (changed.processor);
        EXPECT_EQ (changed.processor.show().pads().sample (0)->sampleRate, c.rate);
        changed.run (tenth);

        Harness fresh (c.block, c.rate);
        fresh.processor.setNonRealtime (c.fromDisk);
        ASSERT_TRUE (fresh.load (0, 48000.0, fileFrames, tone));
        fresh.processor.commands().send (qn::ShowCommand::fire (0));
        const auto sameSpot = (size_t) std::llround (playedFrames * c.rate / 48000.0);
        fresh.run ((int) sameSpot + (int) changed.speakerLeft.size());

        ASSERT_TRUE (changed.processor.voices().isPlaying (0));
        // Interpolated while the conversion runs: close, as linear interpolation of a 1 kHz tone is;
        // converted after: the same sound as the fresh instance's.
        const auto worstIn = [&] (size_t from, size_t to)
        {
            float worst = 0.0f;
            for (size_t n = from; n < to; ++n)
                worst = std::max (worst, std::abs (changed.speakerLeft[n] - fresh.speakerLeft[sameSpot + n]));
            return worst;
        };
        const auto hostRateIsFiles = c.rate == 48000.0;
        // A tenth of a frame apart at most, on top of the interpolation's own error.
        EXPECT_LT (worstIn (0, bridged), hostRateIsFiles ? 1e-6f : 1e-2f);
        EXPECT_LT (worstIn (bridged, changed.speakerLeft.size()), 1e-5f);
        // And it is the tone: 1 kHz at the new rate, two hundred periods in two tenths of a second.
        int rises = 0;
        for (size_t n = 1; n < (size_t) (2 * tenth); ++n)
            rises += changed.speakerLeft[n - 1] < 0.0f && changed.speakerLeft[n] >= 0.0f ? 1 : 0;
        EXPECT_NEAR (rises, 200, 1);
    }
}
} // namespace

namespace
{
// Hosts prepare again, and release and reactivate, whenever they like: while a pad sounds and
// files are still decoding for other pads. Nothing is lost: the pad plays on, every file lands,
// and the output stays finite.
TEST (HostChanges, PreparingAgainAndReleasingWhileFilesLoadLosesNothing)
{
    Harness h (512, 48000.0);
    ASSERT_TRUE (h.load (0, 48000.0, 480000, tone));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    juce::Array<juce::File> files;
    for (int k = 0; k < 8; ++k)
        files.add (writeAudio (h.temp.file ("load" + juce::String (k) + ".wav"), Codec::wav, 48000.0, 2, 48000 * 3, tone));
    h.processor.show().loadPadsInBackground (1, files);

    const std::pair<double, int> settings[] = { { 44100.0, 64 }, { 96000.0, 1 }, { 48000.0, 8192 }, { 88200.0, 333 } };
    for (int round = 0; round < 24; ++round)
    {
        const auto [rate, block] = settings[round % 4];
        if (round % 3 == 0)
            h.processor.releaseResources();
        h.block = block;
        h.processor.setRateAndBufferSizeDetails (rate, block);
        h.processor.prepareToPlay (rate, block);
        h.run (juce::jmax (block, 2048));
        pumpMessages();
    }
    finishLoads (h.processor);

    EXPECT_TRUE (h.processor.voices().isPlaying (0));
    for (int k = 1; k <= 8; ++k)
        EXPECT_NE (h.processor.show().pads().sample (k), nullptr) << "pad " << k + 1;
    for (const auto* channel : { &h.mainLeft, &h.speakerLeft })
        for (const auto value : *channel)
            ASSERT_TRUE (std::isfinite (value));
}
} // namespace

namespace
{
// A bounce renders a minute of a looping pad as fast as blocks can be pushed: the shared files
// must not say a pad sounds live (the automixer would duck a live microphone for the whole
// bounce) nor see a measurement start. Back in real time, the slot is taken again at once.
TEST (HostChanges, AnOfflineRenderHoldsNoSlotAndStartsNoMeasurement)
{
    Harness h (512, 48000.0);
    h.setParameter (qn::ids::group, 2.0f); // C
    ASSERT_TRUE (h.load (0, 48000.0, 48000, tone));
    h.setParameter (qn::ids::loop (0), 1.0f);
    auto* trigger = qn::extTrigger();
    auto* table = qn::measureTable();
    ASSERT_NE (trigger, nullptr);
    ASSERT_NE (table, nullptr);
    trigger->active[2] = 0;
    const auto runBefore = table->run.load();

    h.processor.setNonRealtime (true);
    h.processor.prepareToPlay (48000.0, 512);
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.processor.commands().send (qn::ShowCommand::measure());
    for (int frames = 0; frames < 60 * 48000; frames += 512)
    {
        h.run (512);
        ASSERT_FALSE (h.processor.triggerActive()) << frames;
        ASSERT_EQ (trigger->active[2], 0) << frames;
    }
    EXPECT_TRUE (h.processor.voices().isPlaying (0));
    EXPECT_EQ (h.processor.measureState(), qn::MeasureState::idle);
    EXPECT_FALSE (h.processor.measure().requestPending());
    EXPECT_EQ (h.processor.clicksSent(), 0);
    EXPECT_EQ (table->run.load(), runBefore);

    h.processor.setNonRealtime (false);
    h.processor.prepareToPlay (48000.0, 512);
    h.run (512);
    EXPECT_TRUE (h.processor.triggerActive());
    EXPECT_NE (trigger->active[2], 0);
}
} // namespace

namespace
{
// The pads change while their sounds are being converted to a new host rate: whatever the
// operator did last is what the pads hold afterwards, each sound at the new rate, and a
// conversion that finishes late never lands over it.
TEST (HostChanges, PadsChangedWhileTheyConvertKeepWhatTheOperatorDid)
{
    enum class Change { clear, swap, loadAnother };
    struct Case
    {
        const char* what;
        Change change;
        juce::String pad1, pad2;
    };
    const Case cases[] = { { "pad 1 cleared", Change::clear, "", "b" },
                           { "pads 1 and 2 swapped", Change::swap, "b", "a" },
                           { "another file loaded on pad 1", Change::loadAnother, "c", "b" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h (512, 48000.0);
        // A minute each: long enough to be converting still when the change comes.
        const auto a = writeAudio (h.temp.file ("a.wav"), Codec::wav, 44100.0, 2, 44100 * 60, tone);
        const auto b = writeAudio (h.temp.file ("b.wav"), Codec::wav, 44100.0, 2, 44100 * 60, tone);
        ASSERT_TRUE (h.processor.show().loadPad (0, a));
        ASSERT_TRUE (h.processor.show().loadPad (1, b));
        const auto printOf = [&h] (int pad) { return h.processor.show().pads().sample (pad)->print; };
        const auto printA = printOf (0);
        const auto printB = printOf (1);

        h.processor.prepareToPlay (96000.0, 512);
        // The conversions start; the change comes while they run (or, on a fast machine,
        // just after they landed: the outcome must be the same).
        pumpMessages();
        switch (c.change)
        {
            case Change::clear: h.processor.show().clearPad (0); break;
            case Change::swap: h.processor.show().swapPads (0, 1); break;
            case Change::loadAnother:
                ASSERT_TRUE (h.processor.show().loadPad (0, writeAudio (h.temp.file ("c.wav"), Codec::wav, 44100.0, 2, 44100, tone)));
                break;
        }
        finishLoads (h.processor);

        const juce::String expected[] = { c.pad1, c.pad2 };
        for (int pad = 0; pad < 2; ++pad)
        {
            SCOPED_TRACE ("pad " + juce::String (pad + 1));
            EXPECT_EQ (h.processor.show().pads().content (pad).name, expected[pad]);
            const auto sample = h.processor.show().pads().sample (pad);
            if (expected[pad].isEmpty())
            {
                EXPECT_TRUE (sample == nullptr) << "a conversion landed on the cleared pad";
                continue;
            }
            ASSERT_NE (sample, nullptr);
            EXPECT_EQ (sample->sampleRate, 96000.0);
            if (expected[pad] != "c")
            {
                EXPECT_TRUE (sample->print.sameFile (expected[pad] == "a" ? printA : printB));
            }
            EXPECT_EQ (sample->frames(), expected[pad] == "c" ? 96000 : 96000 * 60);
        }
    }
}
} // namespace
