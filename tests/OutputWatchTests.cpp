/*
 * Plays scripted looks at an output device to OutputWatch and compares its verdict at each one.
 * Block counts and times are passed in as numbers, so no device or clock is needed and the
 * one-second limit is tested to the millisecond.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugin/standalone/OutputWatch.h"

namespace
{
struct Look
{
    uint64_t blocks;
    double ms;
    bool watching;
    bool stalled;
};

struct Case
{
    const char* what;
    std::vector<Look> looks;
};

TEST (OutputWatch, CallsADeviceGoneOnlyAfterASecondWithoutBlocksThatHadCome)
{
    // The second runs from the look that last saw a new count: blocks seen at 250 ms make 1249
    // fine and 1250 gone. After reopening, the old 10 is just a starting point, so judging waits
    // for the 12.
    const Case cases[] = {
        { "blocks coming", { { 0, 0, true, false }, { 10, 250, true, false }, { 20, 500, true, false }, { 30, 5000, true, false } } },
        { "blocks stop: one second later it is gone",
          { { 0, 0, true, false }, { 10, 250, true, false }, { 10, 1249, true, false }, { 10, 1250, true, true }, { 10, 1500, true, true } } },
        { "a pause under a second, then blocks again",
          { { 0, 0, true, false }, { 10, 250, true, false }, { 10, 1200, true, false }, { 11, 1300, true, false }, { 11, 2299, true, false } } },
        { "a device that never played is not judged", { { 5, 0, true, false }, { 5, 3000, true, false } } },
        { "no device open: nothing to watch", { { 0, 0, false, false }, { 10, 250, false, false }, { 10, 5000, false, false } } },
        { "closed, then opened again: the old count says nothing",
          { { 0, 0, true, false }, { 10, 250, true, false }, { 10, 1250, true, true }, { 10, 1500, false, false },
            { 10, 3000, true, false }, { 10, 5000, true, false }, { 12, 5250, true, false }, { 12, 6250, true, true } } },
    };
    for (const auto& c : cases)
    {
        // The watch remembers earlier looks, so each case needs a fresh one.
        qn::OutputWatch watch;
        for (const auto& look : c.looks)
            EXPECT_EQ (watch.stalled (look.blocks, look.ms, look.watching), look.stalled) << c.what << ", at " << look.ms << " ms";
    }
}
} // namespace
