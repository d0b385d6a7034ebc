#include "engine/listener/CyclePairing.h"

#include <cmath>

namespace qn
{
namespace
{
constexpr double twoPi = 6.283185307179586;
// How far from the usual phase (in periods) a block may come and still count as steady, and
// how many of the blocks followed must.
constexpr double steadyReach = 0.4;
constexpr double steadyShare = 0.95;
// A player's latest block more blocks away than this (a day of 16-frame blocks) is not one of
// the cycles this side is in.
constexpr double maxPeriodsApart = 3.0e8;
// Phases beyond this (in periods) are this side running before the player.
constexpr double beforeFrom = 0.75;

// The distance of a phase from another, wrapped into [-0.5, 0.5).
double wrapped (double phase)
{
    return phase - std::floor (phase + 0.5);
}
} // namespace

void CyclePairing::reset (double rate) noexcept QN_NONBLOCKING
{
    sampleRate = rate;
    run = 0;
    playerDiscontinuities = 0;
    forget();
}

void CyclePairing::forget() noexcept QN_NONBLOCKING
{
    count = 0;
    write = 0;
    held = 0;
    offsetKnown = false;
}

bool CyclePairing::steadyPhase (double& centre) const noexcept QN_NONBLOCKING
{
    double c = 0.0, s = 0.0;
    for (int i = 0; i < count; ++i)
    {
        c += std::cos (twoPi * phases[(size_t) i]);
        s += std::sin (twoPi * phases[(size_t) i]);
    }
    centre = std::atan2 (s, c) / twoPi;
    centre -= std::floor (centre);

    int near = 0;
    for (int i = 0; i < count; ++i)
        if (std::abs (wrapped (phases[(size_t) i] - centre)) <= steadyReach)
            ++near;
    return near >= steadyShare * count;
}

void CyclePairing::take (int64_t nowNanos, int64_t firstFrame, const PlayerCycle& player) noexcept QN_NONBLOCKING
{
    // Another run, or the player's frames lost step with the host's: what was followed says
    // nothing now.
    if (player.run != run || player.discontinuities != playerDiscontinuities)
    {
        run = player.run;
        playerDiscontinuities = player.discontinuities;
        forget();
    }
    // At another rate, the two cannot be in the same cycles.
    if (std::abs (player.rate - sampleRate) > 0.5)
    {
        forget();
        return;
    }

    const auto period = player.blockFrames / player.rate;
    // Wrapping, for a reading from another clock; a player that far away shares no cycle.
    const auto periods = (double) (int64_t) ((uint64_t) nowNanos - (uint64_t) player.readingNanos) * 1e-9 / period;
    if (std::abs (periods) > maxPeriodsApart)
    {
        forget();
        return;
    }
    const auto phase = periods - std::floor (periods);
    phases[(size_t) write] = phase;
    write = (write + 1) % history;
    count = count < history ? count + 1 : history;

    double centre = 0.0;
    const auto steady = steadyPhase (centre);
    // How many of the player's blocks this side's block lies after the player's latest.
    const auto usual = centre < beforeFrom ? centre : centre - 1.0;
    const auto blocksAfter = std::round (periods - (usual + wrapped (phase - usual)));
    const auto offset = player.blockFrame + (int64_t) blocksAfter * player.blockFrames - firstFrame;
    held = held > 0 && offset == frameOffset ? held + 1 : 1;

    offsetKnown = count >= enoughBlocks && steady;
    frameOffset = offset;
    playerLineOrigin = player.lineOrigin;
}
} // namespace qn
