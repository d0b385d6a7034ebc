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
    phaseCount = 0;
    phaseWrite = 0;
    run = 0;
    playerDiscontinuities = 0;
    paired = false;
}

bool CyclePairing::steadyPhase (double& centre) const noexcept QN_NONBLOCKING
{
    if (phaseCount < enoughBlocks)
        return false;

    double c = 0.0, s = 0.0;
    for (int i = 0; i < phaseCount; ++i)
    {
        c += std::cos (twoPi * phases[(size_t) i]);
        s += std::sin (twoPi * phases[(size_t) i]);
    }
    centre = std::atan2 (s, c) / twoPi;
    centre -= std::floor (centre);

    int near = 0;
    for (int i = 0; i < phaseCount; ++i)
        if (std::abs (wrapped (phases[(size_t) i] - centre)) <= steadyReach)
            ++near;
    return near >= steadyShare * phaseCount;
}

void CyclePairing::take (int64_t nowNanos, int64_t firstFrame, const PlayerCycle& player) noexcept QN_NONBLOCKING
{
    // Another run, or the player's line started again: what was followed says nothing now.
    if (player.run != run || player.discontinuities != playerDiscontinuities)
    {
        run = player.run;
        playerDiscontinuities = player.discontinuities;
        phaseCount = 0;
        phaseWrite = 0;
    }
    // At another rate, the two cannot be in the same cycles.
    if (std::abs (player.rate - sampleRate) > 0.5)
    {
        paired = false;
        return;
    }

    const auto period = player.blockFrames / player.rate;
    const auto sinceTheirBlock = (double) (nowNanos - player.blockNanos) * 1e-9;
    const auto phase = sinceTheirBlock / period - std::floor (sinceTheirBlock / period);
    phases[(size_t) phaseWrite] = phase;
    phaseWrite = (phaseWrite + 1) % history;
    phaseCount = phaseCount < history ? phaseCount + 1 : history;

    double centre = 0.0;
    paired = steadyPhase (centre);
    if (! paired)
        return;

    // How far (in periods) this side runs after the player's block of the same cycle.
    const auto usual = centre < beforeFrom ? centre : centre - 1.0;
    const auto after = usual + wrapped (phase - usual);
    const auto cycles = std::round (sinceTheirBlock / period - after);
    playerTimeOfFrameZero = (double) player.blockNanos * 1e-9 + cycles * period - (double) firstFrame / sampleRate;
}
} // namespace qn
