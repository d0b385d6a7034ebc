// Link's ducker against a trigger file that another process writes, as a player would: which
// slots duck the channel, and the gain checked frame by frame against the ramp in dB.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Fixtures.h"
#include "engine/shared/SharedFiles.h"
#include "plugin/link/LinkProcessor.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;

// Writes a slot of the trigger file from another process: active or not, stamped `ageMs` ago.
void writeTrigger (int slot, bool active, int ageMs)
{
    juce::ChildProcess writer;
    ASSERT_TRUE (writer.start (juce::StringArray { QN_TRIGGER_WRITER, juce::String (slot), active ? "1" : "0",
                                                   juce::String (ageMs) }));
    ASSERT_TRUE (writer.waitForProcessToFinish (10000));
    ASSERT_EQ (writer.getExitCode(), 0u);
}

void clearTriggerFile()
{
    for (int slot = 0; slot < qn::TriggerFile::slots; ++slot)
        writeTrigger (slot, false, 0);
}

struct LinkRig
{
    LinkRig()
    {
        link.setRateAndBufferSizeDetails (rate, block);
        link.prepareToPlay (rate, block);
        set (qn::linkIds::duck, 1.0f);
        set (qn::linkIds::group, 1.0f);  // B
        set (qn::linkIds::depth, -12.0f);
        set (qn::linkIds::attack, 10.0f);  // 480 frames
        set (qn::linkIds::release, 20.0f);  // 960 frames
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = link.parameters().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Runs `frames` frames of a steady 1.0 on both channels; returns the left output.
    std::vector<float> run (int frames)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int done = 0; done < frames; done += block)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, block);
            link.processBlock (buffer, midi);
            EXPECT_EQ (buffer.getSample (0, block - 1), buffer.getSample (1, block - 1));
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        return out;
    }

    qn::LinkProcessor link;
};

// The gain a frame k frames into a move from `fromDb` to `toDb` should have, when a full
// move of `depthDb` takes `frames` frames.
float rampGain (int k, double fromDb, double toDb, double depthDb, double frames)
{
    const auto step = -depthDb / frames;
    const auto db = fromDb < toDb ? std::min (toDb, fromDb + step * (k + 1)) : std::max (toDb, fromDb - step * (k + 1));
    return (float) std::pow (10.0, db / 20.0);
}

void expectRamp (const std::vector<float>& out, double fromDb, double toDb, double frames, const char* what)
{
    for (int k = 0; k < (int) out.size(); ++k)
        ASSERT_NEAR (out[(size_t) k], rampGain (k, fromDb, toDb, -12.0, frames), 2e-6f) << what << ", frame " << k;
}

TEST (Ducker, OnlyAFreshHoldOfItsOwnGroupDucks)
{
    struct Case
    {
        const char* what;
        int slot;
        int ageMs;
        bool duckOn;
        bool ducks;
    };
    const Case cases[] = {
        { "held in its group", 1, 0, true, true },
        { "held in another group", 2, 0, true, false },
        { "a stamp older than half a second", 1, 2000, true, false },
        { "a stamp from the future", 1, -5000, true, false },
        { "duck off", 1, 0, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearTriggerFile();
        LinkRig rig;
        rig.set (qn::linkIds::duck, c.duckOn ? 1.0f : 0.0f);
        writeTrigger (c.slot, true, c.ageMs);
        const auto out = rig.run (1024);
        if (c.ducks)
        {
            expectRamp (out, 0.0, -12.0, 480.0, c.what);
            EXPECT_TRUE (rig.link.ducker().isDucking());
        }
        else
        {
            for (const auto sample : out)
                ASSERT_EQ (sample, 1.0f) << "passes untouched";
            EXPECT_FALSE (rig.link.ducker().isDucking());
        }
    }
}

TEST (Ducker, ComesBackWhenReleasedOrWhenTheHolderStops)
{
    clearTriggerFile();
    LinkRig rig;
    writeTrigger (1, true, 0);
    expectRamp (rig.run (1024), 0.0, -12.0, 480.0, "down");

    writeTrigger (1, false, 0);
    expectRamp (rig.run (1024), -12.0, 0.0, 960.0, "released");
    for (const auto sample : rig.run (256))
        ASSERT_EQ (sample, 1.0f) << "back to untouched";

    // A holder whose stamp stops advancing (its host stopped) lets go after half a second.
    writeTrigger (1, true, 0);
    expectRamp (rig.run (1024), 0.0, -12.0, 480.0, "held again");
    std::this_thread::sleep_for (std::chrono::milliseconds (qn::protocol::triggerFreshMs + 100));
    expectRamp (rig.run (1024), -12.0, 0.0, 960.0, "stale");
}
} // namespace

namespace
{
TEST (LinkLayout, MonoOrStereoWithTheSameChannelsInAndOut)
{
    qn::LinkProcessor link;
    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };
    const Case cases[] = {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (link.checkBusesLayoutSupported (layout), c.supported) << c.in.getDescription() << " in, "
                                                                          << c.out.getDescription() << " out";
    }

    // On a mono channel the ducker works as on a stereo one.
    clearTriggerFile();
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (link.setBusesLayout (mono));
    link.setRateAndBufferSizeDetails (rate, block);
    link.prepareToPlay (rate, block);
    auto* duck = link.parameters().getParameter (qn::linkIds::duck);
    duck->setValueNotifyingHost (1.0f);
    writeTrigger (0, true, 0);
    juce::AudioBuffer<float> buffer (1, block);
    juce::MidiBuffer midi;
    // Past the default attack of 30 ms (1440 frames).
    for (int i = 0; i < 40; ++i)
    {
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0f, block);
        link.processBlock (buffer, midi);
    }
    EXPECT_NEAR (buffer.getSample (0, block - 1), std::pow (10.0f, -15.0f / 20.0f), 1e-5f) << "at the default depth";
    clearTriggerFile();
}
} // namespace
