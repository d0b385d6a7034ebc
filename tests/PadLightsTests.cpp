#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "Fixtures.h"

namespace
{
// The messages one block sent, as (status, note, velocity).
using Sent = std::vector<std::tuple<int, int, int>>;

// The buffer goes in empty, so what it holds afterwards came from the processor. Reading data[2]
// relies on each message having three bytes, as notes do.
Sent runBlock (qn::test::Harness& harness)
{
    juce::MidiBuffer midi;
    harness.runBlock (midi);
    Sent sent;
    for (const auto event : midi)
        sent.emplace_back (event.data[0], event.data[1], event.data[2]);
    return sent;
}

TEST (PadLights, EachPadsStateGoesOutOnceOnAChange)
{
    qn::test::Harness harness;
    auto& proc = harness.processor;

    // The first block tells the controller every pad: all empty, so sixteen note-offs.
    const auto first = runBlock (harness);
    ASSERT_EQ (first.size(), 16u);
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_EQ (first[(size_t) pad], std::make_tuple (0x80, 36 + pad, 0));
    EXPECT_TRUE (runBlock (harness).empty()) << "nothing changed, nothing sent";

    struct Step
    {
        const char* what;
        std::function<void()> change;
        Sent expected;
    };
    const Step steps[] = {
        { "loaded", [&] { harness.load (2, 48000.0, 48000, [] (int, int64_t) { return 0.2f; }); }, { { 0x90, 38, 1 } } },
        { "playing", [&] { proc.commands().send (qn::ShowCommand::fire (2)); }, { { 0x90, 38, 127 } } },
        { "missing while it plays", [&] { proc.show().markPadMissing (2, "/gone/a.wav"); }, { { 0x90, 38, 64 } } },
        { "emptied", [&] { proc.show().clearPad (2); }, { { 0x80, 38, 0 } } },
        { "two pads at once", [&]
          {
              harness.load (0, 48000.0, 48000, [] (int, int64_t) { return 0.2f; });
              proc.show().markPadMissing (15, "/gone/b.wav");
          },
          { { 0x90, 36, 1 }, { 0x90, 51, 64 } } },
    };
    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (runBlock (harness), step.expected) << step.what;
        EXPECT_TRUE (runBlock (harness).empty()) << step.what;
    }
}

TEST (PadLights, APadEndingOnItsOwnGoesBackToLoaded)
{
    qn::test::Harness harness;
    runBlock (harness);
    harness.load (4, 48000.0, 4800, [] (int, int64_t) { return 0.2f; });
    harness.processor.commands().send (qn::ShowCommand::fire (4));
    std::vector<int> velocities;
    for (int block = 0; block < 200; ++block)
        for (const auto& [status, note, velocity] : runBlock (harness))
            if (note == 40)
                velocities.push_back (velocity);
    EXPECT_EQ (velocities, (std::vector<int> { 127, 1 })) << "the load and the start fall in one block";
}

TEST (PadLights, ALearntNoteTakesThePadsLightAndOneMessageAPadABlock)
{
    qn::test::Harness harness;
    auto& proc = harness.processor;
    harness.load (3, 48000.0, 48000, [] (int, int64_t) { return 0.2f; });
    proc.midiBindings().bind (3, { qn::MidiControl::Kind::note, 4, 60 });
    proc.midiBindings().bind (5, { qn::MidiControl::Kind::controller, 0, 7 });
    const auto first = runBlock (harness);
    // The status byte carries the learnt channel: 0x90 + 4 is 0x94.
    EXPECT_NE (std::find (first.begin(), first.end(), std::make_tuple (0x94, 60, 1)), first.end());
    EXPECT_NE (std::find (first.begin(), first.end(), std::make_tuple (0x80, 41, 0)), first.end())
        << "a pad bound to a controller keeps its fixed note's light";

    // Learnt again on another note: the old one goes dark, the new one lights a block later.
    proc.midiBindings().bind (3, { qn::MidiControl::Kind::note, 0, 70 });
    EXPECT_EQ (runBlock (harness), (Sent { { 0x84, 60, 0 } }));
    EXPECT_EQ (runBlock (harness), (Sent { { 0x90, 70, 1 } }));
    // Back to the fixed note 36 + 3 = 39, again one block after the learnt note goes dark.
    proc.midiBindings().forget (3);
    EXPECT_EQ (runBlock (harness), (Sent { { 0x80, 70, 0 } }));
    EXPECT_EQ (runBlock (harness), (Sent { { 0x90, 39, 1 } }));
}

TEST (PadLights, ANewPreparationSendsEveryPadAgain)
{
    qn::test::Harness harness;
    runBlock (harness);
    EXPECT_TRUE (runBlock (harness).empty());
    // Preparing discards the record of what was sent, so all sixteen go out although no pad
    // changed.
    harness.processor.prepareToPlay (44100.0, 64);
    EXPECT_EQ (runBlock (harness).size(), 16u);
}
} // namespace
