#include "engine/measure/BlockClock.h"

#include <algorithm>
#include <cmath>

namespace qn
{
namespace
{
// How far the estimate may move later per second of audio, to follow drift.
constexpr double maxDriftPerSecond = 0.0002;
// How far a block may come from the line and still be jitter: under half a block, so that one
// missed cycle is never taken for jitter, and no less than this.
constexpr double minAllowance = 0.00025;
// Late blocks become a discontinuity when they have come late this long, and this often: a
// missed cycle makes every block after it late, while jitter leaves one in time now and then.
constexpr double lateSeconds = 0.02;
constexpr int lateBlocksNeeded = 8;
// A host's time of a block must lie this close before the moment the block comes, or it is
// not the steady clock.
constexpr double hostTimeBefore = 0.5;
constexpr double hostTimeAfter = 0.002;
} // namespace

void BlockClock::reset (double rate) noexcept
{
    sampleRate = rate;
    clockOrigin = 0.0;
    anchored = false;
    fromHost = false;
    samplePos = 0;
    start = 0;
    restarts = 0;
    lateBlocks = 0;
    comingEarly = false;
}

void BlockClock::restartAt (double candidate) noexcept QN_NONBLOCKING
{
    clockOrigin = candidate;
    lateBlocks = 0;
    comingEarly = false;
    ++restarts;
}

void BlockClock::followHost (double candidate, double allowance) noexcept QN_NONBLOCKING
{
    // The host's times are exact: the line goes through each of them, and a jump is a
    // discontinuity at once.
    if (anchored && std::abs (candidate - clockOrigin) > allowance)
        restartAt (candidate);
    clockOrigin = candidate;
    lateBlocks = 0;
}

void BlockClock::estimate (double candidate, double nowSeconds, double allowance, int numFrames) noexcept QN_NONBLOCKING
{
    const auto lateness = candidate - clockOrigin;
    if (lateness < -allowance)
    {
        // Blocks ahead of the line one after another (a burst) are one discontinuity.
        const auto count = restarts + (comingEarly ? 0u : 1u);
        restartAt (candidate);
        restarts = count;
        comingEarly = true;
        return;
    }
    comingEarly = false;
    if (lateness <= allowance)
    {
        lateBlocks = 0;
        clockOrigin = std::min (candidate, clockOrigin + numFrames * maxDriftPerSecond / sampleRate);
        return;
    }

    if (lateBlocks == 0)
    {
        lateSince = nowSeconds;
        lateOrigin = candidate;
    }
    ++lateBlocks;
    lateOrigin = std::min (lateOrigin, candidate);
    if (lateBlocks >= lateBlocksNeeded && nowSeconds - lateSince >= lateSeconds)
        restartAt (lateOrigin);
}

void BlockClock::advance (int64_t nowNanos, int numFrames, int64_t hostNanos) noexcept QN_NONBLOCKING
{
    const auto now = (double) nowNanos * 1e-9;
    const auto elapsed = (double) samplePos / sampleRate;
    const auto allowance = std::max (0.45 * numFrames / sampleRate, minAllowance);

    const auto host = (double) hostNanos * 1e-9;
    const auto hostUsable = hostNanos >= 0 && host >= now - hostTimeBefore && host <= now + hostTimeAfter;
    if (! anchored)
    {
        clockOrigin = (hostUsable ? host : now) - elapsed;
        anchored = true;
    }
    else if (hostUsable)
    {
        followHost (host - elapsed, allowance);
    }
    else
    {
        // From the host's time back to estimates: the line stays, and the estimate goes on.
        estimate (now - elapsed, now, allowance, numFrames);
    }
    fromHost = hostUsable;

    start = samplePos;
    samplePos += numFrames;
}
} // namespace qn
