#include "engine/shared/BlockClock.h"

#include <algorithm>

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
// The most a host's count may run ahead of this side's and still be cycles it went through
// without this side, rather than a count that started over.
constexpr double maxSkippedSeconds = 60.0;
} // namespace

void BlockClock::reset (double rate) noexcept
{
    sampleRate = rate;
    clockOrigin = 0.0;
    anchored = false;
    samplePos = 0;
    start = 0;
    restarts = 0;
    comingEarly = false;
    lastHostFrame = -1;
    lastFrames = 0;
    lateBlocks = 0;
}

void BlockClock::restartAt (double candidate, bool counted) noexcept QN_NONBLOCKING
{
    clockOrigin = candidate;
    lateBlocks = 0;
    comingEarly = false;
    if (counted)
        ++restarts;
}

void BlockClock::estimate (double candidate, double nowSeconds, double allowance, int numFrames, bool counted) noexcept QN_NONBLOCKING
{
    const auto lateness = candidate - clockOrigin;
    if (lateness < -allowance)
    {
        // Blocks ahead of the line one after another (a burst) are one discontinuity.
        const auto first = ! comingEarly;
        restartAt (candidate, counted && first);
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
        restartAt (lateOrigin, counted);
}

void BlockClock::advance (int64_t nowNanos, int numFrames, int64_t hostFrame) noexcept QN_NONBLOCKING
{
    const auto counted = hostFrame >= 0 && lastHostFrame >= 0;
    bool countLost = false;
    if (counted)
    {
        const auto step = (uint32_t) (hostFrame - lastHostFrame);
        const auto skipped = (int64_t) step - lastFrames;
        if (skipped > 0 && skipped <= (int64_t) (maxSkippedSeconds * sampleRate))
            samplePos += skipped;
        else
            countLost = skipped != 0;
    }

    const auto now = (double) nowNanos * 1e-9;
    const auto candidate = now - (double) samplePos / sampleRate;
    const auto allowance = std::max (0.45 * numFrames / sampleRate, minAllowance);
    if (! anchored)
    {
        clockOrigin = candidate;
        anchored = true;
    }
    else if (countLost)
    {
        restartAt (candidate, true);
    }
    else
    {
        // With the host's count, blocks that come late or early are its clock, not lost frames.
        estimate (candidate, now, allowance, numFrames, ! counted);
    }
    lastHostFrame = hostFrame;
    lastFrames = numFrames;

    start = samplePos;
    samplePos += numFrames;
}
} // namespace qn
