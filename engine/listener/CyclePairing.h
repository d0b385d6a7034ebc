#pragma once

#include <array>
#include <cstdint>

#include "engine/Realtime.h"
#include "engine/shared/Cycles.h"

namespace qn
{
// Dates a listener's frames in the player's own frames, so that neither the host's work
// between the two plug-ins' calls in a cycle, nor cycles either of them missed, nor a host
// clock that drifts or wavers, moves a result. Both sides process the same host cycles: this
// side pairs each of its blocks with the player's block of the same cycle, and from then on
// its frame f is the player's frame f + offset, dated by the player's line for its run.
// - The player's latest block is this cycle's (the player ran first) or an earlier one; the
//   phase of this side's clock reading within the player's block period, against the
//   player's own reading, tells how many of the player's blocks lie between. That phase is
//   followed over the last 32 blocks: where it stays put, the pairing holds; where it wanders
//   over the whole period, the two do not share their cycles, and nothing is dated.
// - Where the host keys its cycles (HostCycleKey.h) and the player's latest block carries a
//   key this side had for one of its own recent blocks, those two are the same cycle, in
//   whichever order the host called them; a phase that says otherwise refuses the pairing.
// - Without keys, a phase may mean "after the player" or "before it, in the next cycle", and
//   the phase alone cannot tell 0.4 of a period before from 0.6 after. A phase under half a
//   period is taken for "after" (this side up to half a period after the player), one in the
//   last twentieth for "before" (up to a twentieth before); between, nothing is dated, and
//   the run asks to be measured again rather than be a block off.
// - An offset is taken once it has held for four blocks in a row: a block whose call came so
//   late that it looks like the next cycle's, and the first blocks after either side lost a
//   cycle, are dated by what the blocks after them find.
// Audio thread (the listener's): all of it.
class CyclePairing
{
public:
    void reset (double rate) noexcept QN_NONBLOCKING;

    // Notes one of this side's blocks, before take or miss: the host's key of its cycle (0 for
    // none) and its first frame counted since reset.
    void note (uint32_t hostKey, int64_t firstFrame) noexcept QN_NONBLOCKING;
    // Takes the block just noted: the steady clock's reading as it came, its first frame, and
    // the player's latest block.
    void take (int64_t nowNanos, int64_t firstFrame, const PlayerCycle& player) noexcept QN_NONBLOCKING;
    // No player block could be read for this block: nothing is dated by it.
    void miss() noexcept QN_NONBLOCKING { offsetKnown = false; }

    static constexpr int holdingBlocks = 4;

    // Whether the phase is steady, so that the latest block's offset (the player's frame less
    // this side's, for the same cycle) means something, and for how many blocks in a row up to
    // the latest it has been the same.
    bool hasOffset() const noexcept { return offsetKnown; }
    int64_t offset() const noexcept { return frameOffset; }
    int heldFor() const noexcept { return held; }
    // Whether the latest block can be dated in the player's frames: its offset has held.
    bool isPaired() const noexcept { return offsetKnown && held >= holdingBlocks; }

    // The player's steady-clock time of one of this side's frames (counted since reset), by an
    // offset and the player's line.
    int64_t playerNanosAt (double frame, int64_t withOffset) const noexcept
    {
        return (int64_t) (1e9 * (playerLineOrigin + (frame + (double) withOffset) / sampleRate));
    }

private:
    bool steadyPhase (double& centre) const noexcept QN_NONBLOCKING;
    void forget() noexcept QN_NONBLOCKING;
    // The player's frame less this side's for the same cycle, by the host's keys, where exactly
    // one of this side's recent blocks has the player's key.
    bool offsetByKey (const PlayerCycle& player, int64_t& offset) const noexcept QN_NONBLOCKING;

    static constexpr int keptKeys = 16;
    static constexpr int history = 32;
    static constexpr int enoughBlocks = 8;

    double sampleRate = 48000.0;
    // The latest blocks' phases in the player's period (0 to 1).
    std::array<double, history> phases {};
    // This side's latest blocks: the host's key of each one's cycle, and its first frame.
    std::array<uint32_t, keptKeys> keys {};
    std::array<int64_t, keptKeys> keyFrames {};
    int keyWrite = 0;
    int count = 0;
    int write = 0;
    int32_t run = 0;
    uint32_t playerDiscontinuities = 0;

    bool offsetKnown = false;
    int64_t frameOffset = 0;
    // For how many blocks in a row the offset has been what it is.
    int held = 0;
    double playerLineOrigin = 0.0;
};
} // namespace qn
