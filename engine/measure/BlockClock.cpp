#include "engine/measure/BlockClock.h"

#include <algorithm>

namespace qn
{
namespace
{
// How far the estimate may move later per second of audio, to follow drift.
constexpr double maxDriftPerSecond = 0.0002;
} // namespace

void BlockClock::reset (double rate) noexcept
{
    sampleRate = rate;
    clockOrigin = 1e300;
    samplePos = 0;
    start = 0;
}

void BlockClock::advance (int64_t nowNanos, int numFrames) noexcept QN_NONBLOCKING
{
    const auto candidate = (double) nowNanos * 1e-9 - (double) samplePos / sampleRate;
    clockOrigin = std::min (candidate, clockOrigin + numFrames * maxDriftPerSecond / sampleRate);
    start = samplePos;
    samplePos += numFrames;
}
} // namespace qn
