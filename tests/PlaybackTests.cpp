#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <functional>

#include "Fixtures.h"
#include "PadBankProbe.h"
#include "engine/playback/DelayedOutputs.h"

namespace
{
using namespace qn::test;

// A constant 1 makes each output sample equal to the gain applied to it, so envelopes and levels
// can be read straight off the output.
float dc (int, int64_t)
{
    return 1.0f;
}

// A single frame of sound, so its place in the output measures a delay exactly.
float impulse (int, int64_t frame)
{
    return frame == 0 ? 1.0f : 0.0f;
}

// The result counts from the start of the vector, not from the given offset; -1 means silence to
// the end.
int firstNonZero (const std::vector<float>& v, size_t from = 0)
{
    for (size_t i = from; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return (int) i;
    return -1;
}

int lastNonZero (const std::vector<float>& v)
{
    // The test decrements before the body runs, so an unsigned index stops cleanly after 0, and an
    // empty vector gives -1.
    for (size_t i = v.size(); i-- > 0;)
        if (v[i] != 0.0f)
            return (int) i;
    return -1;
}

juce::MidiBuffer midiOf (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int position = 0;
    // Messages land on successive frames, 0, 1, 2 and so on, which keeps them in the order given.
    for (const auto& m : messages)
        midi.addEvent (m, position++);
    return midi;
}

TEST (Playback, MidiNotesRequestPads)
{
    struct MidiCase
    {
        const char* what;
        juce::MidiMessage message;
        // Counted from 0; -1 matches no pad, so such a case demands that all sixteen stay silent.
        int startedPad;
    };
    // Notes 36 to 51 map to pads 0 to 15, and 35 and 52 probe just outside. A note-on with
    // velocity 0 counts as a note-off in MIDI, so it must start nothing.
    const MidiCase cases[] = {
        { "note 36 channel 10 velocity 1", juce::MidiMessage::noteOn (10, 36, (juce::uint8) 1), 0 },
        { "note 51", juce::MidiMessage::noteOn (1, 51, (juce::uint8) 100), 15 },
        { "note 35", juce::MidiMessage::noteOn (1, 35, (juce::uint8) 100), -1 },
        { "note 52", juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), -1 },
        { "velocity 0", juce::MidiMessage::noteOn (1, 36, (juce::uint8) 0), -1 },
        { "note-off", juce::MidiMessage::noteOff (1, 36, (juce::uint8) 64), -1 },
        { "controller", juce::MidiMessage::controllerEvent (1, 36, 127), -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        // All pads are loaded, so a pad that stays silent does so because of the message and not
        // for want of a sample.
        for (int pad = 0; pad < 16; ++pad)
            ASSERT_TRUE (h.load (pad, 48000.0, 4800, dc));

        auto midi = midiOf ({ c.message });
        h.runBlock (midi);
        // What came in is spent: what goes out is the pads' lights.
        for (const auto event : midi)
            EXPECT_FALSE (event.numBytes == c.message.getRawDataSize()
                          && std::memcmp (event.data, c.message.getRawData(), (size_t) event.numBytes) == 0)
                << "passed on";
        for (int pad = 0; pad < 16; ++pad)
            EXPECT_EQ (h.processor.voices().isPlaying (pad), pad == c.startedPad) << "pad " << pad;
    }
}

TEST (Playback, NoteOffNeverStopsAPad)
{
    Harness h;
    // One second of sound outlasts the blocks run here, so the sample's end cannot be what stops
    // the pad.
    ASSERT_TRUE (h.load (0, 48000.0, 48000, dc));
    auto on = midiOf ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90) });
    h.runBlock (on);
    auto off = midiOf ({ juce::MidiMessage::noteOff (1, 36) });
    h.runBlock (off);
    EXPECT_TRUE (h.processor.voices().isPlaying (0));
    // A note-off that began a fade might leave the pad playing for now, so the fade flag is
    // checked as well.
    EXPECT_FALSE (h.processor.voices().voice (0).fading);
}

TEST (Playback, APressStartsOrFadesAndNeverRestartsAFadingPad)
{
    Harness h;
    ASSERT_TRUE (h.load (0, 48000.0, 48000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    ASSERT_TRUE (h.processor.voices().isPlaying (0));

    // Two requests in one block: the first fades the pad, the second finds it fading.
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    EXPECT_TRUE (h.processor.voices().voice (0).fading);

    // A request on a fading pad leaves it to its fade: a double press never restarts it.
    const auto level = h.processor.voices().voice (0).level;
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    EXPECT_TRUE (h.processor.voices().voice (0).fading);
    EXPECT_LT (h.processor.voices().voice (0).level, level);
    EXPECT_DOUBLE_EQ (h.processor.voices().voice (0).pos, 192.0);

    // Once the fade is over, a request starts it again from the beginning at full level.
    h.run (48000 / 2);
    ASSERT_FALSE (h.processor.voices().isPlaying (0));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    EXPECT_EQ (h.processor.voices().voice (0).level, 1.0f);
    EXPECT_DOUBLE_EQ (h.processor.voices().voice (0).pos, 64.0);
    EXPECT_EQ (h.speakerLeft.back(), 1.0f);
}

TEST (Playback, StartingAPadFadesOthersUnlessTheyKeep)
{
    Harness h;
    for (int pad = 0; pad < 3; ++pad)
        ASSERT_TRUE (h.load (pad, 48000.0, 48000, dc));
    h.setParameter (qn::ids::keep (1), 1.0f);
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    h.processor.commands().send (qn::ShowCommand::fire (1));
    h.run (64);
    ASSERT_TRUE (h.processor.voices().voice (0).fading) << "pad 2 starting fades pad 1";

    h.run (16000);  // past pad 1's fade
    ASSERT_FALSE (h.processor.voices().isPlaying (0));
    h.processor.commands().send (qn::ShowCommand::fire (0));  // start pad 1 again, which fades nothing kept
    h.run (64);
    ASSERT_FALSE (h.processor.voices().voice (0).fading);
    ASSERT_FALSE (h.processor.voices().voice (1).fading);

    h.processor.commands().send (qn::ShowCommand::fire (2));
    h.run (64);
    EXPECT_TRUE (h.processor.voices().voice (0).fading);
    EXPECT_FALSE (h.processor.voices().voice (1).fading);
    EXPECT_FALSE (h.processor.voices().voice (2).fading);
}

TEST (Playback, FadeOutAtZeroLastsFiveMilliseconds)
{
    Harness h;
    h.setParameter (qn::ids::fade, 0.0f);
    ASSERT_TRUE (h.load (0, 48000.0, 48000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (512);

    const auto& out = h.speakerLeft;
    EXPECT_NEAR (out[64], 1.0f - 1.0f / 240.0f, 1e-6f);
    EXPECT_NEAR (out[64 + 119], 0.5f, 1e-4f);
    // 240 frames at 48 kHz: the 240th frame reaches zero, give or take float rounding.
    EXPECT_GE (lastNonZero (out), 64 + 238);
    EXPECT_LE (lastNonZero (out), 64 + 239);
    EXPECT_FALSE (h.processor.voices().isPlaying (0));
}

TEST (Playback, FadeAllReachesSilenceInItsTimeWithASquaredEnvelope)
{
    Harness h (480);
    h.setParameter (qn::ids::fadeAllTime, 0.5f);
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    ASSERT_TRUE (h.load (1, 48000.0, 96000, dc));
    h.setParameter (qn::ids::keep (0), 1.0f);
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (480);
    h.processor.commands().send (qn::ShowCommand::fire (1));
    h.run (480);
    h.processor.commands().send (qn::ShowCommand::fadeAll());
    h.run (24000 + 480);

    // Two pads at full level sum to 2; each envelope is (1 - t / 0.5 s)^2.
    const auto& out = h.speakerLeft;
    const size_t start = 960;
    EXPECT_NEAR (out[start + 11999], 2.0f * 0.25f, 1e-3f);
    EXPECT_NEAR (out[start + 5999], 2.0f * 0.5625f, 1e-3f);
    EXPECT_LE (lastNonZero (out), (int) start + 24000);
    EXPECT_GE (lastNonZero (out), (int) start + 23990);
}

TEST (Playback, StopAllDuringFadeAllSwitchesToTheFadeOutRate)
{
    Harness h (480);
    h.setParameter (qn::ids::fadeAllTime, 1.0f);
    h.setParameter (qn::ids::fade, 300.0f);
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (480);
    h.processor.commands().send (qn::ShowCommand::fadeAll());
    h.run (24000);  // level 0.5
    h.processor.commands().send (qn::ShowCommand::stopAll());
    h.run (7200 + 480);

    // From level 0.5 at 1/14400 per frame: 7200 frames, envelope still squared.
    const size_t start = 480 + 24000;
    EXPECT_NEAR (h.speakerLeft[start - 1], 0.25f, 1e-3f);
    EXPECT_NEAR (h.speakerLeft[start + 3599], 0.0625f, 1e-3f);
    // The float envelope drifts by a few frames over 31,000 steps.
    EXPECT_NEAR (lastNonZero (h.speakerLeft), (int) (start + 7199), 20);
}

TEST (Playback, OutputLevelsAndTheSilenceFloor)
{
    struct LevelCase
    {
        const char* parameter;
        float dB;
        bool mainSide;
        float expected;
    };
    const LevelCase cases[] = {
        { qn::ids::mainOut, -59.9f, true, 0.0f },
        { qn::ids::mainOut, -59.8f, true, std::pow (10.0f, -59.8f / 20.0f) },
        { qn::ids::mainOut, -6.0f, true, std::pow (10.0f, -6.0f / 20.0f) },
        { qn::ids::speaker, -59.9f, false, 0.0f },
        { qn::ids::speaker, -59.8f, false, std::pow (10.0f, -59.8f / 20.0f) },
        { qn::ids::speaker, 12.0f, false, std::pow (10.0f, 12.0f / 20.0f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameter) + " " + juce::String (c.dB));
        Harness h;
        ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
        h.setParameter (c.parameter, c.dB);
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (2048);  // past the 30 ms ramp
        const auto& side = c.mainSide ? h.mainLeft : h.speakerLeft;
        const auto& other = c.mainSide ? h.speakerLeft : h.mainLeft;
        EXPECT_NEAR (side.back(), c.expected, c.expected * 1e-5f);
        EXPECT_EQ (other.back(), 1.0f);
    }
}

TEST (Playback, MutesRampOverThirtyMilliseconds)
{
    Harness h;
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    h.setParameter (qn::ids::mainMute, 1.0f);
    h.setParameter (qn::ids::speakerMute, 1.0f);
    h.run (2048);

    // 1440 frames from 1 to 0, linear.
    for (const auto* side : { &h.mainLeft, &h.speakerRight })
    {
        EXPECT_NEAR ((*side)[64 + 719], 0.5f, 1e-3f);
        EXPECT_EQ ((*side)[64 + 1440], 0.0f);
        EXPECT_EQ (side->back(), 0.0f);
    }
}

TEST (Playback, MainIsDelayedByDelayPlusFine)
{
    struct DelayCase
    {
        float delay, fine;
        int frames;
    };
    const DelayCase cases[] = {
        { 800.0f, 10.0f, 38880 },
        { 0.0f, -10.0f, 0 },
        { 0.0f, 0.0f, 0 },
        { 10.0f, 0.01f, 480 },  // 10.01 ms is 480.48 frames
        { 250.0f, -0.33f, 11984 },  // 249.67 ms is 11984.16 frames
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.delay) + " + " + juce::String (c.fine));
        Harness h (512);
        h.setParameter (qn::ids::delay, c.delay);
        h.setParameter (qn::ids::fine, c.fine);
        ASSERT_TRUE (h.load (0, 48000.0, 100, impulse));
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (40960);
        const auto speakerAt = firstNonZero (h.speakerLeft);
        ASSERT_EQ (speakerAt, 0);
        EXPECT_EQ (firstNonZero (h.mainLeft) - speakerAt, c.frames);
        EXPECT_EQ (firstNonZero (h.mainRight) - speakerAt, c.frames);
    }
}

TEST (Playback, AFileAtAnotherRateIsConvertedOnceAsItLoads)
{
    Harness h;
    // A ramp at 44.1 kHz: a converter's filter keeps a straight line as it is, away from its
    // ends, so the frames inside are known. The voice reads one frame per frame.
    const auto slope = 1.0f / 65536.0f;
    ASSERT_TRUE (h.load (0, 44100.0, 44100, [slope] (int, int64_t f) { return (float) f * slope; }));
    const auto sample = h.processor.show().pads().sample (0);
    EXPECT_EQ (sample->sampleRate, 48000.0);
    EXPECT_EQ (sample->frames(), 48000);
    EXPECT_EQ (sample->print.frames, 44100) << "the print counts the file's own frames";
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (4800);

    EXPECT_EQ (h.processor.voices().voice (0).pos, 4800.0);
    for (int k : { 1000, 1001, 1063, 2000, 4799 })
        EXPECT_NEAR (h.speakerLeft[(size_t) k], (float) (k * 0.91875) * slope, 1e-6f) << "frame " << k;
    EXPECT_NEAR (h.processor.voices().progress (0), 0.1, 1e-6);

    h.run (48000);
    EXPECT_FALSE (h.processor.voices().isPlaying (0));
}

TEST (Playback, EndOfSampleStopsOrLoops)
{
    for (const bool loop : { false, true })
    {
        SCOPED_TRACE (loop ? "loop" : "no loop");
        Harness h (512);
        h.setParameter (qn::ids::loop (0), loop ? 1.0f : 0.0f);
        ASSERT_TRUE (h.load (0, 48000.0, 100, dc));
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (512);
        EXPECT_EQ (h.processor.voices().isPlaying (0), loop) << "in the block where the sample ends";
        EXPECT_EQ (h.speakerLeft[99], 1.0f);
        EXPECT_EQ (h.speakerLeft[100], loop ? 1.0f : 0.0f);
        EXPECT_EQ (h.speakerLeft[511], loop ? 1.0f : 0.0f);
        if (loop)
        {
            h.run (48000);
            EXPECT_TRUE (h.processor.voices().isPlaying (0));
            EXPECT_LT (h.processor.voices().progress (0), 1.0f);
        }
    }
}

TEST (Playback, TheOutputDoesNotDependOnTheBlockSize)
{
    // Sixteen pads at eight rates; short loops wrap inside blocks, one pad ends, and the pads
    // that do not keep fade out over several blocks when the next one starts. After a first
    // block, three pad gains and both output levels change: the pad gains follow and settle
    // within later blocks, and the output ramps end inside one. The longest delay, with blocks
    // longer than the line minus the delay, shows how the line is filled.
    struct Case
    {
        float delayMs;
        float fineMs;
        int frames;
    };
    constexpr int firstBlock = 64;
    for (const auto c : { Case { 1.0f, 0.0f, 9600 }, Case { 0.0f, 0.0f, 9600 }, Case { 800.0f, 10.0f, 52000 } })
    {
        auto render = [c] (int blockSize) {
            Harness h (firstBlock);
            h.setParameter (qn::ids::fade, 20.0f);
            h.setParameter (qn::ids::delay, c.delayMs);
            h.setParameter (qn::ids::fine, c.fineMs);
            const double rates[] = { 44100.0, 48000.0, 22050.0, 96000.0, 32000.0, 88200.0, 11025.0, 192000.0 };
            for (int pad = 0; pad < qn::padsPerPage; ++pad)
            {
                const auto tone = [pad] (int channel, int64_t f) {
                    return 0.05f * std::sin (0.01f * (float) ((pad + 1) * f + channel));
                };
                EXPECT_TRUE (h.load (pad, rates[pad % 8], 700 + pad * 211, tone));
                h.setParameter (qn::ids::loop (pad), pad == 9 ? 0.0f : 1.0f);
                h.setParameter (qn::ids::keep (pad), pad % 4 == 0 ? 0.0f : 1.0f);
                h.setParameter (qn::ids::gain (pad), (float) pad * -0.5f);
                h.processor.commands().send (qn::ShowCommand::fire (pad));
            }
            h.run (firstBlock);

            for (const int pad : { 2, 7, 13 })
                h.setParameter (qn::ids::gain (pad), 6.0f);
            h.setParameter (qn::ids::mainOut, -6.0f);
            h.setParameter (qn::ids::speaker, -3.0f);
            h.block = blockSize;
            h.run (c.frames - firstBlock);

            std::vector<std::vector<float>> out { h.mainLeft, h.mainRight, h.speakerLeft, h.speakerRight };
            for (auto& channel : out)
                channel.resize ((size_t) c.frames);
            return out;
        };

        SCOPED_TRACE ("delay " + std::to_string (c.delayMs + c.fineMs) + " ms");
        const auto oneFrameBlocks = render (1);
        ASSERT_NE (firstNonZero (oneFrameBlocks[0]), -1);
        for (const int blockSize : { 7, 64, 65, 100, 512, 1000, 8192 })
            EXPECT_EQ (render (blockSize), oneFrameBlocks) << "blocks of " << blockSize;
    }
}

TEST (Playback, PadGainAppliesAtOnceAndFollowsChanges)
{
    Harness h;
    h.setParameter (qn::ids::gain (0), -6.0f);
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    const auto g = std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_NEAR (h.speakerLeft[0], g, 1e-6f);

    h.setParameter (qn::ids::gain (0), 0.0f);
    h.run (64);
    // A one-pole follower: 0.2 % of the distance per frame.
    EXPECT_NEAR (h.speakerLeft[64], g + (1.0f - g) * 0.002f, 1e-6f);
    EXPECT_GT (h.speakerLeft[127], h.speakerLeft[64]);
    EXPECT_LT (h.speakerLeft[127], 1.0f);
}

TEST (Playback, ChangingASoundingPadSilencesItAtTheNextBlockWithoutAFade)
{
    struct Change
    {
        const char* what;
        std::function<void (Harness&)> apply;
    };
    const Change changes[] = {
        { "a new file", [] (Harness& h) { ASSERT_TRUE (h.load (0, 48000.0, 96000, dc)); } },
        { "cleared", [] (Harness& h) { h.processor.show().clearPad (0); } },
        { "marked missing", [] (Harness& h) { h.processor.show().markPadMissing (0, "/gone.wav"); } },
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (64);
        c.apply (h);
        h.run (64);
        EXPECT_EQ (lastNonZero (h.speakerLeft), 63);
        EXPECT_FALSE (h.processor.voices().isPlaying (0));
        EXPECT_FALSE (h.processor.voices().voice (0).sample);
    }
}

TEST (Playback, AClearedSampleStopsEvenWhenItsPadIsExchangedBeforeTheNextBlock)
{
    // Pad 1 is cleared, then exchanged with pad 2, before the audio thread looks: the
    // cleared sample's voice moves to pad 2 and must stop; pad 2's voice moves to pad 1
    // and plays on.
    Harness h;
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    ASSERT_TRUE (h.load (1, 48000.0, 96000, [] (int, int64_t) { return 0.25f; }));
    h.setParameter (qn::ids::keep (0), 1.0f);
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.processor.commands().send (qn::ShowCommand::fire (1));
    h.run (64);
    ASSERT_TRUE (h.processor.voices().isPlaying (0) && h.processor.voices().isPlaying (1));

    h.processor.show().clearPad (0);
    h.processor.show().swapPads (0, 1);
    h.run (64);
    EXPECT_TRUE (h.processor.voices().isPlaying (0));
    EXPECT_FALSE (h.processor.voices().isPlaying (1)) << "the cleared sample plays on";
    EXPECT_EQ (h.speakerLeft.back(), 0.25f);
}

TEST (Playback, StartWaitsWhileThePadLockIsHeld)
{
    Harness h;
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    {
        const juce::SpinLock::ScopedLockType held (PadBankProbe::lock (h.processor.show().pads()));
        h.run (64);  // returns: the audio thread only tries the lock
        EXPECT_FALSE (h.processor.voices().isPlaying (0));
        EXPECT_EQ (h.processor.voices().pendingTriggers (0), 1) << "the start is kept for a later block";
    }
    h.run (64);
    EXPECT_TRUE (h.processor.voices().isPlaying (0));
}

TEST (Playback, BlocksLongerThanPreparedAndNoSpeakerBus)
{
    Harness h (64);
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.block = 4096;
    h.run (4096);
    EXPECT_EQ (h.speakerLeft.size(), 4096u);
    EXPECT_EQ (h.speakerLeft.back(), 1.0f);
    EXPECT_EQ (h.mainLeft.back(), 1.0f);

    auto layout = h.processor.getBusesLayout();
    layout.outputBuses.getReference (1) = juce::AudioChannelSet::disabled();
    ASSERT_TRUE (h.processor.setBusesLayout (layout));
    ASSERT_EQ (h.processor.getTotalNumOutputChannels(), 2);
    h.run (4096);
    EXPECT_EQ (h.mainLeft.size(), 8192u);
    EXPECT_EQ (h.mainRight.back(), 1.0f);
}

TEST (Playback, PreparingAgainKeepsSoundingVoices)
{
    Harness h;
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    h.processor.prepareToPlay (48000.0, 128);
    h.run (64);
    EXPECT_TRUE (h.processor.voices().isPlaying (0));
    EXPECT_DOUBLE_EQ (h.processor.voices().voice (0).pos, 128.0);
}

TEST (Playback, DelayLineLengthFollowsTheRate)
{
    struct RateCase
    {
        double rate;
        int length;
    };
    // A delay longer than the line is held at its last frame: an impulse leaves Main one
    // frame before the line comes round to it again.
    constexpr int block = 4096;
    // Each length is 0.9 s of frames plus 8: 48000 * 0.9 + 8 = 43208, 44100 * 0.9 + 8 = 39698, and
    // 96000 * 0.9 + 8 = 86408.
    for (const auto& c : { RateCase { 48000.0, 43208 }, RateCase { 44100.0, 39698 }, RateCase { 96000.0, 86408 } })
    {
        qn::DelayedOutputs outputs;
        outputs.prepare (c.rate, 0.0f, 0.0f);
        ASSERT_TRUE (outputs.isPrepared()) << c.rate;
        qn::OutputControls controls;
        // Far beyond what the line can hold, which brings out the limit and with it the line's
        // length.
        controls.delayMs = 1e7;

        std::vector<float> mix ((size_t) block, 0.0f), mainLeft ((size_t) block), mainRight ((size_t) block);
        int heardAt = -1;
        // Runs up to a block past the line's length and stops once the impulse is heard. If it
        // never comes out, the position stays -1 and the check below fails.
        for (int start = 0; start < c.length + block && heardAt < 0; start += block)
        {
            mix[0] = start == 0 ? 1.0f : 0.0f;
            outputs.write (mix.data(), mix.data(), { mainLeft.data(), mainRight.data() }, {}, block, controls);
            // The position is relative to this block, so the block's start is added. At 48 kHz the
            // impulse is due at 43207, which is index 2247 of the block starting at 40960.
            const auto at = firstNonZero (mainLeft);
            if (at >= 0)
                heardAt = start + at;
        }
        EXPECT_EQ (heardAt, c.length - 1) << c.rate;
    }
}

TEST (SampleRelease, TheAudioThreadNeverFreesASample)
{
    Harness h;
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    // The pool measuring the file holds it too, and lets go when done.
    h.processor.show().waitForMeasurements();
    std::weak_ptr<const qn::Sample> watched = h.processor.show().pads().sample (0);
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);

    h.processor.show().clearPad (0);
    h.run (64);  // the voice lets go here
    EXPECT_FALSE (watched.expired()) << "freed on the audio thread";

    h.processor.show().pads().releaseUnused();
    EXPECT_TRUE (watched.expired()) << "not freed by the message thread";
    EXPECT_EQ (h.processor.show().pads().samplesKept(), 0u);
}
} // namespace
