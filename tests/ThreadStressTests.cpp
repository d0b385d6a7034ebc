#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "Fixtures.h"

namespace
{
using namespace qn::test;

constexpr int blockSize = 64;

// A repeatable signal between -0.25 and 0.25: the remainder lies in 0 to 2000, less 1000, over
// 4000. Frame 0 gives -0.25 on channel 0 and, from 104729 % 2001 = 677, about -0.081 on channel 1.
float noise (int channel, int64_t frame)
{
    return (float) ((frame * 7919 + channel * 104729) % 2001 - 1000) / 4000.0f;
}

// Takes the value in the parameter's own units, such as decibels, and converts it, since hosts
// write values from 0 to 1.
void set (qn::PadsProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The audio thread: blocks with MIDI notes, automation between them, as a host drives it.
struct Host
{
    explicit Host (qn::PadsProcessor& p) : processor (p) {}

    void run()
    {
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        // Room for the pads' lights, as the plug-in clients give every block.
        midi.ensureSize (2048);
        // A fixed seed repeats the same sequence of events, though how the threads interleave
        // still varies.
        std::minstd_rand random (3);
        while (running)
        {
            if (random() % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) (random() % 16), (juce::uint8) 90), 0);
            // Gains run from -30 to 9 in whole steps.
            if (random() % 40 == 0)
                set (processor, qn::ids::gain ((int) (random() % 16)), (float) (random() % 40) - 30.0f);
            if (random() % 90 == 0)
                set (processor, qn::ids::delay, (float) (random() % 800));
            processor.processBlock (buffer, midi);
            // What the processor wrote into the buffer must not come back as input to the next
            // block. Clearing keeps the reserved room.
            midi.clear();
            // Counted after the block is done, which is what waitForBlocks relies on.
            ++blocks;
        }
    }

    // Waits until the audio thread has finished `count` whole blocks from now.
    void waitForBlocks (int count) const
    {
        // The extra one covers a block already under way, which may have begun before the caller's
        // change. With 10 blocks done and a count of 1 the target is 12: the 11th may be half
        // over, the 12th starts after the call.
        const auto target = blocks.load() + count + 1;
        while (blocks.load() < target && running)
            std::this_thread::yield();
    }

    qn::PadsProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
};

TEST (ThreadStress, PadOperationsStatesAndPresetsWhileTheAudioThreadPlays)
{
    TempFolder temp;
    std::vector<juce::File> files;
    for (int i = 0; i < 4; ++i)
        files.push_back (writeAudio (temp.file ("f" + juce::String (i) + ".wav"), Codec::wav, 44100.0 + 1000.0 * i, 2,
                                     3000 + 500 * i, noise, 16));

    qn::PadsProcessor p;
    p.show().setPresetFolder (temp.file ("presets"));
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);
    for (int pad = 0; pad < 16; ++pad)
    {
        ASSERT_TRUE (p.show().loadPad (pad, files[(size_t) pad % files.size()]));
        set (p, qn::ids::loop (pad), pad % 2 == 0 ? 1.0f : 0.0f);
        set (p, qn::ids::keep (pad), pad % 3 == 0 ? 0.0f : 1.0f);
    }
    ASSERT_EQ (p.show().savePreset ("Full"), qn::Show::PresetSave::saved);
    juce::MemoryBlock fullState;
    p.getStateInformation (fullState);
    for (int pad = 8; pad < 16; ++pad)
        p.show().clearPad (pad);
    ASSERT_EQ (p.show().savePreset ("Half"), qn::Show::PresetSave::saved);
    juce::MemoryBlock halfState;
    p.getStateInformation (halfState);

    Host host (p);
    std::thread audio ([&] { host.run(); });

    std::minstd_rand random (5);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 2500.0;
    int clearedAndSilent = 0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        const auto pad = (int) (random() % 16);
        switch (random() % 9)
        {
            case 0: p.show().loadPad (pad, files[random() % files.size()]); break;
            case 1: p.show().clearPad (pad); break;
            case 2: p.show().markPadMissing (pad, "/gone/missing.wav"); break;
            case 3: p.show().swapPads (pad, (int) (random() % 16)); break;
            case 4: p.setStateInformation (fullState.getData(), (int) fullState.getSize()); break;
            case 5: p.show().loadPreset (random() % 2 == 0 ? "Full" : "Half"); break;
            case 6: p.commands().send (qn::ShowCommand::measure()); break;
            case 7: p.commands().send (qn::ShowCommand::fadeAll()); break;
            default: p.commands().send (qn::ShowCommand::fire (pad)); break;
        }

        // A cleared pad is silent once the audio thread has run a whole block after it:
        // nothing of its old sample plays on, whatever the MIDI asks.
        if (random() % 8 == 0)
        {
            p.show().clearPad (pad);
            host.waitForBlocks (1);
            EXPECT_FALSE (p.voices().isPlaying (pad)) << "pad " << pad + 1 << " played after it was cleared";
            ++clearedAndSilent;
        }
    }

    host.running = false;
    audio.join();
    EXPECT_GT (host.blocks.load(), 1000);
    EXPECT_GT (clearedAndSilent, 10);

    // Nothing is kept alive once every pad is empty and the voices have let go.
    for (int pad = 0; pad < 16; ++pad)
        p.show().clearPad (pad);
    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    p.processBlock (buffer, midi);
    p.show().waitForMeasurements();
    p.show().pads().releaseUnused();
    EXPECT_EQ (p.show().pads().samplesKept(), 0u);
}
} // namespace

namespace
{
// A host may restore a session on a thread of its own while the window, the OSC feedback and
// the remote page read what the pads show, on the message thread, many times a second.
TEST (ThreadStress, PadViewsWhileAHostRestoresSessionsOnItsOwnThread)
{
    TempFolder temp;
    std::vector<juce::MemoryBlock> states;
    {
        qn::PadsProcessor source;
        for (int i = 0; i < 3; ++i)
        {
            for (int pad = 0; pad < 16; ++pad)
            {
                source.show().markPadMissing (pad, temp.file ("set " + juce::String (i) + "/a rather long file name, so that it is no short string "
                                                        + juce::String (pad) + ".wav").getFullPathName());
                // Cues and page names are strings the window reads while a restore writes them.
                source.show().setCue (pad, { 1 + (pad + i) % 8, "a label that is no short string " + juce::String (i), {}, 10 * i, -1 });
            }
            for (int page = 0; page < qn::numPages; ++page)
                source.show().pages().rename (page, "Page name of set " + juce::String (i));
            states.emplace_back();
            source.getStateInformation (states.back());
        }
    }

    qn::PadsProcessor p;
    std::atomic<bool> restoring { true };
    std::thread host ([&]
    {
        for (size_t k = 0; restoring; ++k)
            p.setStateInformation (states[k % states.size()].getData(), (int) states[k % states.size()].getSize());
    });

    const auto end = juce::Time::getMillisecondCounterHiRes() + 1500.0;
    size_t characters = 0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        for (int pad = 0; pad < 16; ++pad)
            characters += (size_t) p.show().padView (pad).name.length() + (size_t) p.show().cue (pad).label.length();
        for (int page = 0; page < qn::numPages; ++page)
            characters += (size_t) p.show().pages().shownName (page).length();
        characters += (size_t) p.remote().stateJson().length();
        pumpMessages();
    }
    restoring = false;
    host.join();
    EXPECT_GT (characters, 0u);
}
} // namespace
