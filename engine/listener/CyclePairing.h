#pragma once

#include <array>
#include <cstdint>

#include "engine/Realtime.h"
#include "engine/link/CycleLink.h"

namespace qn
{
// Dates a listener's frames in the player's own time, so that whatever the host does between
// the two plug-ins' calls in a cycle, and whatever cycles either of them missed, never moves a
// result. Both sides process the same host cycles: this side pairs each of its blocks with the
// player's block of the same cycle, and the player's time of that block is the time of this
// block's first frame.
// - The player's latest block is this cycle's (the player ran first) or an earlier one; the
//   phase of this side's reading within the player's block period tells how far this side runs
//   after the player. It is followed over the last 32 blocks: where it stays put, the pairing
//   holds; where it wanders over the period, the two do not share their cycles, and nothing
//   is dated.
// - A phase may mean "after the player" or "before it, in the next cycle"; one quarter of a
//   period or less is taken for "before" (another plug-in in between can delay this side by
//   three quarters of a period, or the player by a quarter).
// Audio thread (the listener's): all of it.
class CyclePairing
{
public:
    void reset (double rate) noexcept QN_NONBLOCKING;

    // Takes one of this side's blocks: the steady clock's reading as it came, its first frame
    // counted since reset, and the player's latest block.
    void take (int64_t nowNanos, int64_t firstFrame, const PlayerCycle& player) noexcept QN_NONBLOCKING;
    // No player block could be read for this block: nothing is dated by it.
    void miss() noexcept QN_NONBLOCKING { paired = false; }

    // Whether the latest block could be dated in the player's time.
    bool isPaired() const noexcept { return paired; }
    // The player's steady-clock time of one of this side's frames (counted since reset), by
    // the latest block's pairing; meaningful while paired.
    int64_t playerNanosAt (double frame) const noexcept
    {
        return (int64_t) (1e9 * (playerTimeOfFrameZero + frame / sampleRate));
    }

private:
    bool steadyPhase (double& centre) const noexcept QN_NONBLOCKING;

    static constexpr int history = 32;
    static constexpr int enoughBlocks = 8;

    double sampleRate = 48000.0;
    // The phases of the latest blocks in the player's period, 0 to 1.
    std::array<double, history> phases {};
    int phaseCount = 0;
    int phaseWrite = 0;
    int32_t run = 0;
    uint32_t playerDiscontinuities = 0;

    bool paired = false;
    double playerTimeOfFrameZero = 0.0;
};
} // namespace qn
