// The block clock against hosts that call it as real hosts do: on time, late now and then,
// skipping cycles, pausing, rushing the first second, drifting, or counting their frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "engine/shared/BlockClock.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double period = block / rate;
constexpr double base = 5000.0;  // seconds since the machine started

// A host's cycles: when cycle c starts (seconds), whether the plug-in is called in it, how
// late after the start it is called, and whether the host counts its frames (as JACK does,
// in 32 bits that wrap).
struct Host
{
    std::function<double (int)> start = [] (int c) { return base + c * period; };
    std::function<bool (int)> called = [] (int) { return true; };
    std::function<double (int)> lateness = [] (int) { return 0.00005; };
    bool countsFrames = false;
    // The cycle from which the host's count starts over from 0.
    int countFrom = 1 << 30;
};

struct Outcome
{
    uint32_t discontinuities = 0;
    // How far the line lies from the last cycle's start, in seconds.
    double lineError = 0.0;
    bool settled = true;
};

Outcome drive (const Host& host, int cycles)
{
    qn::BlockClock clock;
    clock.reset (rate);
    double lastStart = 0.0;
    for (int c = 0; c < cycles; ++c)
    {
        if (! host.called (c))
            continue;
        lastStart = host.start (c);
        const auto now = (int64_t) std::llround ((lastStart + host.lateness (c)) * 1e9);
        const auto frame = c < host.countFrom ? 0xfff00000u + (uint32_t) (c * block) : (uint32_t) ((c - host.countFrom) * block);
        const auto counted = host.countsFrames ? (int64_t) frame : -1;
        clock.advance (now, block, counted);
    }
    return { clock.discontinuities(), (double) clock.blockNanos() * 1e-9 - lastStart, clock.settled() };
}

TEST (BlockClock, FollowsRealHostsAndCountsWhereTheLineHadToStartAgain)
{
    std::mt19937 random (4);
    std::uniform_real_distribution<double> upTo3ms (0.0, 0.003);
    std::vector<double> jitter (20000);
    for (auto& j : jitter)
        j = upTo3ms (random);

    struct Case
    {
        const char* what;
        Host host;
        uint32_t discontinuities;
        // The line's distance from the cycles' true starts, at the end: the least lateness
        // seen, within a microsecond or the reach given.
        double lineError;
        double reach = 1e-6;
    };
    const auto missing = [] (int from, int count) { return [=] (int c) { return c < from || c >= from + count; }; };
    const Case cases[] = {
        { "on time", {}, 0, 0.00005 },
        { "late by 3 ms now and then",
          { .lateness = [] (int c) { return c % 50 == 7 ? 0.003 : 0.00005; } }, 0, 0.00005 },
        { "late by 4 ms for seven blocks in a row",
          { .lateness = [] (int c) { return c >= 300 && c < 307 ? 0.004 : 0.00005; } }, 0, 0.00005 },
        { "late by up to 3 ms at random in every block",
          { .lateness = [&] (int c) { return jitter[(size_t) c]; } }, 0, 0.0001, 0.0001 },
        { "one cycle missed", { .called = missing (700, 1) }, 1, 0.00005 },
        { "twenty cycles missed", { .called = missing (700, 20) }, 1, 0.00005 },
        { "a pause of two seconds",
          { .start = [] (int c) { return base + c * period + (c >= 700 ? 2.0 : 0.0); } }, 1, 0.00005 },
        // A burst of blocks at the start (the first second at once) is one discontinuity, and
        // the blocks on time after it another.
        { "the first second at once, then on time",
          { .start = [] (int c) { return c < 188 ? base + c * 0.00002 : base + 0.3 + (c - 188) * period; } }, 2, 0.00005 },
        { "the audio clock 100 ppm slow",
          { .start = [] (int c) { return base + c * period * 1.0001; } }, 0, 0.00005 },
        { "the audio clock 100 ppm fast",
          { .start = [] (int c) { return base + c * period * 0.9999; } }, 0, 0.00005 },
        // A host clock 3 % slow and wavering by up to 3 ms (a JACK server's dummy backend on a
        // busy machine): blocks late for long stretches, and yet no cycle was missed.
        { "a slow, wavering host that counts its frames",
          { .start = [&] (int c) { return base + c * period * 1.03 + jitter[(size_t) c]; }, .countsFrames = true }, 0, 0.0, 1.0 },
        // Its count says which cycles went by without the plug-in: they are counted in.
        { "a host that counts its frames, across missed cycles and the count's wrap",
          { .called = [] (int c) { return c != 700 && (c < 3000 || c >= 3020); }, .countsFrames = true }, 0, 0.00005 },
        { "a host whose count starts over",
          { .called = [] (int c) { return c != 5000; }, .countsFrames = true, .countFrom = 5001 }, 1, 0.00005 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto outcome = drive (c.host, 12000);
        EXPECT_EQ (outcome.discontinuities, c.discontinuities);
        EXPECT_TRUE (outcome.settled);
        EXPECT_NEAR (outcome.lineError, c.lineError, c.reach);
    }
}

TEST (BlockClock, LateBlocksLeaveItUnsettledUntilTheyAreJudged)
{
    qn::BlockClock clock;
    clock.reset (rate);
    int c = 0;
    const auto next = [&] (double late) {
        clock.advance ((int64_t) std::llround ((base + c * period + late) * 1e9), block);
        ++c;
    };
    for (int i = 0; i < 50; ++i)
        next (0.0);
    // A missed cycle: from now on every block is one period late against the line.
    ++c;
    next (0.0);
    EXPECT_FALSE (clock.settled());
    EXPECT_EQ (clock.discontinuities(), 0u);
    for (int i = 0; i < 7; ++i)
        next (0.0);
    EXPECT_TRUE (clock.settled());
    EXPECT_EQ (clock.discontinuities(), 1u);
}
} // namespace
