#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "../Fixtures.h"
#include "AllocationAudit.h"
#include "engine/shared/ClickWave.h"
#include "engine/shared/Cycles.h"
#include "engine/shared/SharedFiles.h"
#include "plugin/link/LinkProcessor.h"

namespace
{
using namespace qn::test;

constexpr int blockSize = 64;

void setValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float noise (int channel, int64_t frame)
{
    return (float) ((frame * 7919 + channel * 104729) % 2001 - 1000) / 1000.0f;
}

struct AudioThread
{
    explicit AudioThread (qn::PadsProcessor& p) : processor (p) {}

    // Renders blocks with MIDI note-ons until told to stop; audits only processBlock.
    void run (std::atomic<bool>& keepGoing, int minimumBlocks)
    {
        juce::AudioBuffer<float> buffer (4, blockSize);
        juce::MidiBuffer midi;
        // Room for the pads' lights and the notes, as the plug-in clients give every block.
        midi.ensureSize (2048);
        std::minstd_rand random (7);

        while (keepGoing || blocks < minimumBlocks)
        {
            // What the last block sent out (the pads' lights) is not this block's input.
            midi.clear();
            if (random() % 4 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) (random() % 16), (juce::uint8) 100), 0);
            // Controls that may be learnt, bound or being learnt meanwhile.
            if (random() % 5 == 0)
                midi.addEvent (juce::MidiMessage::controllerEvent (2, 20 + (int) (random() % 4), 127), 0);
            if (random() % 9 == 0)
                midi.addEvent (juce::MidiMessage::programChange (3, (int) (random() % 4)), 0);
            if (random() % 50 == 0)
                processor.commands().send (qn::ShowCommand::stopAll());
            if (random() % 70 == 0)
                processor.commands().send (qn::ShowCommand::fadeAll());

            {
                const AllocationAudit audit;
                processor.processBlock (buffer, midi);
            }
            ++blocks;
        }
    }

    qn::PadsProcessor& processor;
    int blocks = 0;
};

TEST (AudioThread, NeverAllocatesOrFreesWhilePadsChangeUnderIt)
{
    TempFolder temp;
    std::vector<juce::File> files;
    for (int i = 0; i < 4; ++i)
        files.push_back (writeAudio (temp.file ("f" + juce::String (i) + ".wav"), Codec::wav, 44100.0 + 1000.0 * i,
                                     2, 2000 + 700 * i, noise, 16));
    // Long files, which play from disk: one at the host's rate, one converted as it streams.
    files.push_back (writeAudio (temp.file ("long.wav"), Codec::wav, 48000.0, 1, 31 * 48000, noise, 8));
    files.push_back (writeAudio (temp.file ("long.flac"), Codec::flac, 8000.0, 2, 31 * 8000, noise, 16));

    qn::PadsProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);
    auto setParameter = [&] (const juce::String& id, float value) { setValue (p.parameters(), id, value); };
    for (int pad = 0; pad < 16; ++pad)
    {
        ASSERT_TRUE (p.show().loadPad (pad, files[(size_t) pad % files.size()]));
        setParameter (qn::ids::loop (pad), 1.0f);
        setParameter (qn::ids::keep (pad), pad % 3 == 0 ? 0.0f : 1.0f);
        p.commands().send (qn::ShowCommand::fire (pad));
    }
    setParameter (qn::ids::fade, 20.0f);

    resetAuditCounts();
    std::atomic<bool> keepGoing { true };
    AudioThread audio (p);
    std::thread thread ([&] { audio.run (keepGoing, 3000); });

    // The message thread's side: every pad operation and parameter change, many times, on
    // pads of the first three pages.
    std::minstd_rand random (11);
    for (int step = 0; step < 2000; ++step)
    {
        const auto page = (int) (random() % 3) * qn::padsPerPage;
        const auto pad = page + (int) (random() % 16);
        const auto other = page + (int) (random() % 16);
        switch (random() % 12)
        {
            case 0: p.show().loadPad (pad, files[random() % files.size()]); break;
            case 6: p.show().loadPadsInBackground (pad, { files[random() % files.size()], files[random() % files.size()] }); break;
            case 1: p.show().clearPad (pad); break;
            case 2: p.show().markPadMissing (pad, "/gone/missing.wav"); break;
            case 3: p.show().swapPads (pad, other); break;
            case 4:
                if (pad < qn::hostedPads)
                    setParameter (qn::ids::gain (pad), (float) (random() % 48) - 36.0f);
                else
                    p.show().changePad (pad, { (float) (random() % 48) - 36.0f, random() % 2 == 0, true, false });
                break;
            // A cue's fades, second press and trim (in the long files' heads and past them, out
            // points before and past the ends), and the page turned, while the pads sound.
            case 9:
            {
                qn::CueSettings cue { (int) (random() % 9), "cue",
                                      random() % 2 == 0 ? qn::CueSettings::SecondPress::ignore : qn::CueSettings::SecondPress::restart,
                                      (int) (random() % 300), (int) (random() % 300) - 1 };
                cue.trimInMs = (int) (random() % 20000);
                cue.trimOutMs = random() % 3 == 0 ? -1 : cue.trimInMs + 1 + (int) (random() % 20000);
                p.show().setCue (pad, cue);
                break;
            }
            case 10: p.commands().send (random() % 2 == 0 ? qn::ShowCommand::page ((int) (random() % 8)) : qn::ShowCommand::stopAll()); break;
            case 5: setParameter (qn::ids::delay, (float) (random() % 800)); break;
            // The loudness gains arrive as the pool measures the loaded files, and the target moves.
            case 7: setParameter (qn::ids::loudness, (float) (random() % qn::loudnessChoices)); break;
            // MIDI learn: a target waits, takes what the audio thread heard, or is forgotten.
            case 8:
                if (random() % 2 == 0)
                    p.midiBindings().learn ((int) (random() % qn::midiTarget::count));
                else
                    p.midiBindings().forget ((int) (random() % qn::midiTarget::count));
                p.midiBindings().settleLearnt();
                break;
            default: p.commands().send (qn::ShowCommand::fire (pad)); break;
        }
        if (step % 10 == 0)
            p.show().loadPad (pad, files[0]);
        // The files decoded in the background land on their pads here.
        pumpMessages();
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    finishLoads (p);
    keepGoing = false;
    thread.join();

    EXPECT_GE (audio.blocks, 3000);
    EXPECT_EQ (auditedAllocations(), 0u);
    EXPECT_EQ (auditedFrees(), 0u);
}

TEST (AudioThread, TheAuditSeesTheOneAllowedAllocation)
{
    // A block longer than prepared grows the mix buffer: the audit must notice it, which
    // shows that the zero counts above mean something.
    qn::PadsProcessor p;
    p.setRateAndBufferSizeDetails (48000.0, blockSize);
    p.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> longBlock (4, blockSize * 16);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);

    resetAuditCounts();
    {
        const AllocationAudit audit;
        p.processBlock (longBlock, midi);
    }
    EXPECT_GE (auditedAllocations(), 1u);

    resetAuditCounts();
    {
        const AllocationAudit audit;
        p.processBlock (longBlock, midi);
    }
    EXPECT_EQ (auditedAllocations(), 0u) << "grown once, then reused";
}
TEST (AudioThread, LinkNeverAllocatesOrFreesWhileItListensAndDucks)
{
    auto* table = qn::measureTable();
    auto* trigger = qn::extTrigger();
    ASSERT_NE (table, nullptr);
    ASSERT_NE (trigger, nullptr);

    qn::LinkProcessor link;
    link.setRateAndBufferSizeDetails (48000.0, blockSize);
    link.prepareToPlay (48000.0, blockSize);
    auto setParameter = [&] (const juce::String& id, float value) { setValue (link.parameters(), id, value); };
    setParameter (qn::ids::duck, 1.0f);

    // A player's run in progress that publishes its blocks, clicks in the input every 1.1 s,
    // and slot A held: the listener pairs its blocks with the player's, hears and writes, the
    // ducker moves.
    auto* cycles = qn::cycleFile();
    ASSERT_NE (cycles, nullptr);
    table->run = 900;
    table->count = 0;
    const auto click = qn::makeClickWave (48000.0);
    resetAuditCounts();
    std::atomic<bool> keepGoing { true };
    int blocks = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int64_t frame = 0;
        while (keepGoing || blocks < 2000)
        {
            table->runBeat = qn::millisecondCounter();
            table->sent = (int32_t) (frame / 52800) % 5 + 1;
            qn::publishCycle (*cycles, { 900, qn::steadyClockNanos(), frame, 100.0, blockSize, 0, 48000.0,
                                         qn::millisecondCounter() });
            trigger->active[0] = (blocks / 300) % 2;
            trigger->stamp[0] = qn::millisecondCounter();
            for (int k = 0; k < blockSize; ++k, ++frame)
            {
                const auto inClick = (size_t) ((frame + 20000) % 52800);
                const auto value = noise (0, frame) * 0.001f + (inClick < click.size() ? click[inClick] * 0.1f : 0.0f);
                buffer.setSample (0, k, value);
                buffer.setSample (1, k, value);
            }
            {
                const AllocationAudit audit;
                link.processBlock (buffer, midi);
            }
            ++blocks;
        }
    });

    // The window's side: every control moved, the meter read.
    std::minstd_rand random (5);
    for (int step = 0; step < 1000; ++step)
    {
        switch (random() % 4)
        {
            case 0: setParameter (qn::linkIds::depth, -(float) (random() % 40)); break;
            case 1: setParameter (qn::linkIds::attack, 1.0f + (float) (random() % 200)); break;
            case 2: setParameter (qn::linkIds::release, 10.0f + (float) (random() % 2000)); break;
            default: link.takeInputPeakDb(); break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    keepGoing = false;
    audio.join();

    EXPECT_GE (blocks, 2000);
    EXPECT_GT (table->count.load(), 0) << "clicks were heard";
    EXPECT_TRUE (qn::detectionClock::paired (table->entries[0].clock.load())) << "and dated in the player's frames";
    EXPECT_EQ (auditedAllocations(), 0u);
    EXPECT_EQ (auditedFrees(), 0u);
}
} // namespace
