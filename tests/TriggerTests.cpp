#include <gtest/gtest.h>

#include <thread>

#include "Fixtures.h"
#include "engine/shared/SharedFiles.h"

namespace
{
using namespace qn::test;

// Starts as zeros, which is also what a failed reading returns, after the failure has been
// recorded.
struct Slots
{
    int active[4] {};
    juce::uint32 stamp[4] {};
};

// What an automixer in another process sees in the trigger file.
Slots readFromAnotherProcess()
{
    juce::ChildProcess reader;
    const auto path = qn::sharedDir().getChildFile ("trigger_v1.bin").getFullPathName();
    Slots slots;
    if (! reader.start (juce::StringArray { QN_TRIGGER_READER, path }))
    {
        // Records the failure and returns by hand, because the ASSERT macros work only in
        // functions that return void.
        ADD_FAILURE() << "reader did not start";
        return slots;
    }
    // Ten words are expected: 1 to 4 are the active flags, 6 to 9 the stamps, and words 0 and 5
    // are passed over. Slot 2 is thus read from words 3 and 8.
    auto words = juce::StringArray::fromTokens (reader.readAllProcessOutput().trim(), false);
    if (words.size() != 10)
    {
        ADD_FAILURE() << "reader said: " << words.joinIntoString (" ");
        return slots;
    }
    for (int k = 0; k < 4; ++k)
    {
        slots.active[k] = words[1 + k].getIntValue();
        // Read as a 64-bit number first, since a 32-bit stamp above 2147483647 doesn't fit a
        // signed int.
        slots.stamp[k] = (juce::uint32) words[6 + k].getLargeIntValue();
    }
    return slots;
}

// A constant level, so the sample has no silent stretch.
float dc (int, int64_t)
{
    return 0.5f;
}

// The file outlives each test, so slots left by an earlier one would otherwise be read as results.
void resetTriggerFile()
{
    auto* file = qn::extTrigger();
    ASSERT_NE (file, nullptr);
    for (int k = 0; k < 4; ++k)
    {
        file->active[k] = 0;
        file->stamp[k] = 0;
    }
}

// Lets the millisecond counter move on between blocks, so that stamps can advance.
void waitAMillisecond()
{
    std::this_thread::sleep_for (std::chrono::milliseconds (3));
}

TEST (Trigger, HeldWhileAPadSoundsAndReleasedInTheBlockItsFadeEnds)
{
    resetTriggerFile();
    Harness h (64);
    h.setParameter (qn::ids::group, 1.0f);  // B
    h.setParameter (qn::ids::fade, 10.0f);  // 480 frames
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));

    juce::uint32 previousStamp = 0;
    for (int block = 0; block < 3; ++block)
    {
        h.run (64);
        const auto slots = readFromAnotherProcess();
        EXPECT_EQ (slots.active[1], 1);
        EXPECT_GT (slots.stamp[1], previousStamp) << "the stamp advances with every block";
        previousStamp = slots.stamp[1];
        for (int other : { 0, 2, 3 })
            EXPECT_EQ (slots.active[other], 0);
        waitAMillisecond();
    }
    EXPECT_TRUE (h.processor.triggerActive());

    // Fading still counts as sounding; the slot goes in the very block the fade ends.
    h.processor.commands().send (qn::ShowCommand::fire (0));
    int blocks = 0;
    while (h.processor.voices().isPlaying (0) && blocks++ < 20)
    {
        h.run (64);
        if (h.processor.voices().isPlaying (0))
        {
            EXPECT_TRUE (h.processor.voices().voice (0).fading);
            EXPECT_EQ (readFromAnotherProcess().active[1], 1);
        }
    }
    ASSERT_FALSE (h.processor.voices().isPlaying (0));
    EXPECT_EQ (blocks, 8) << "480 frames of fade in 64-frame blocks";
    EXPECT_EQ (readFromAnotherProcess().active[1], 0);
    EXPECT_FALSE (h.processor.triggerActive());
}

TEST (Trigger, ChangingGroupMovesTheSlotInOneBlock)
{
    resetTriggerFile();
    Harness h (64);
    h.setParameter (qn::ids::group, 1.0f);
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    ASSERT_EQ (readFromAnotherProcess().active[1], 1);

    waitAMillisecond();
    h.setParameter (qn::ids::group, 2.0f);  // C
    h.run (64);
    const auto slots = readFromAnotherProcess();
    EXPECT_EQ (slots.active[1], 0);
    EXPECT_EQ (slots.active[2], 1);
    EXPECT_GT (slots.stamp[1], 0u) << "the release is stamped";
    EXPECT_EQ (h.processor.triggerSlot().heldSlot(), 2);
}

TEST (Trigger, NoSlotWithoutAQualifyingPadOrWithDuckOff)
{
    struct Case
    {
        const char* what;
        bool notrig;
        bool duck;
    };
    const Case cases[] = {
        { "only a no-trigger pad sounds", true, true },
        { "duck off", false, false },
    };
    for (const auto& c : cases)
    {
        resetTriggerFile();
        Harness h (64);
        h.setParameter (qn::ids::noTrigger (0), c.notrig ? 1.0f : 0.0f);
        h.setParameter (qn::ids::duck, c.duck ? 1.0f : 0.0f);
        ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (256);
        ASSERT_TRUE (h.processor.voices().isPlaying (0)) << c.what;
        const auto slots = readFromAnotherProcess();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (slots.active[k], 0) << c.what << ", slot " << k;
        EXPECT_FALSE (h.processor.triggerActive()) << c.what;
    }
}

TEST (Trigger, DuckSwitchedOffWhileHoldingReleases)
{
    resetTriggerFile();
    Harness h (64);
    ASSERT_TRUE (h.load (0, 48000.0, 96000, dc));
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    ASSERT_EQ (readFromAnotherProcess().active[0], 1);
    h.setParameter (qn::ids::duck, 0.0f);
    h.run (64);
    EXPECT_EQ (readFromAnotherProcess().active[0], 0);
    EXPECT_EQ (h.processor.triggerSlot().heldSlot(), -1);
}
} // namespace
