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
// Without the host's keys, phases below this (in periods) are this side running after the
// player (up to half a period), phases from beforeFrom on before it (up to a twentieth); those
// between could be either: 0.9 after looks as 0.1 before does.
constexpr double afterBelow = 0.5;
constexpr double beforeFrom = 0.95;
// Keys are doubted only by a phase this far inside its band: at a band's edge the phase's own
// wavering could put it on either side.
constexpr double doubtMargin = 0.05;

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
    keys.fill (0);
    keyWrite = 0;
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

void CyclePairing::note (uint32_t hostKey, int64_t firstFrame) noexcept QN_NONBLOCKING
{
    keys[(size_t) keyWrite] = hostKey;
    keyFrames[(size_t) keyWrite] = firstFrame;
    keyWrite = (keyWrite + 1) % keptKeys;
}

bool CyclePairing::offsetByKey (const PlayerCycle& player, int64_t& offset) const noexcept QN_NONBLOCKING
{
    if (player.hostKey == 0)
        return false;
    int found = 0;
    for (size_t i = 0; i < (size_t) keptKeys; ++i)
        if (keys[i] == player.hostKey)
        {
            ++found;
            offset = player.blockFrame - keyFrames[i];
        }
    return found == 1;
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
    const auto steady = count >= enoughBlocks && steadyPhase (centre);
    // How many of the player's blocks this side's block lies after the player's latest, where
    // the phase tells.
    const auto phaseTells = steady && (centre < afterBelow || centre >= beforeFrom);
    const auto usual = centre < afterBelow ? centre : centre - 1.0;
    const auto blocksAfter = std::round (periods - (usual + wrapped (phase - usual)));
    const auto byPhase = player.blockFrame + (int64_t) blocksAfter * player.blockFrames - firstFrame;

    int64_t byKey = 0;
    const auto keyed = offsetByKey (player, byKey);
    const auto offset = keyed ? byKey : byPhase;
    held = held > 0 && offset == frameOffset ? held + 1 : 1;

    const auto phaseInsists = steady && (centre < afterBelow - doubtMargin || centre >= beforeFrom);
    offsetKnown = keyed ? ! (phaseInsists && byPhase != byKey) : phaseTells;
    frameOffset = offset;
    playerLineOrigin = player.lineOrigin;
}
} // namespace qn
