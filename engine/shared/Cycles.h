#pragma once

#include <cstdint>

#include "engine/Realtime.h"
#include "engine/shared/Layouts.h"

namespace qn
{
// One block of the player whose run is in progress, as the cycle file carries it.
struct PlayerCycle
{
    int32_t run = 0;
    int64_t readingNanos = 0;
    int64_t blockFrame = 0;
    double lineOrigin = 0.0;
    int32_t blockFrames = 0;
    uint32_t discontinuities = 0;
    double rate = 0.0;
    uint32_t beat = 0;
    // The host's key of the block's cycle, 0 when the host gave none (see HostCycleKey.h).
    uint32_t hostKey = 0;
};

// The player's audio thread: writes its latest block. One writer at a time (the player that
// started the table's latest run); never blocks.
void publishCycle (CycleFile& file, const PlayerCycle& cycle) noexcept QN_NONBLOCKING;

// A listener's audio thread: reads the latest block, false when the player is writing it at
// that moment (try again in the next block) or what it holds is no block at all. Never waits.
bool readCycle (const CycleFile& file, PlayerCycle& cycle) noexcept QN_NONBLOCKING;

// What a listener says of the clock it dated a detection by, in the entry's `clock` field: a
// tag that says it says something, whether the time is in the player's own cycles, and how
// often the listener's own clock started again during the run (up to 255).
namespace detectionClock
{
constexpr uint32_t tag = 0x51000000u;
constexpr uint32_t tagMask = 0xff000000u;
constexpr uint32_t pairedBit = 1u;

constexpr uint32_t make (bool paired, uint32_t discontinuities) noexcept
{
    return tag | (paired ? pairedBit : 0u) | ((discontinuities < 255u ? discontinuities : 255u) << 8);
}
constexpr bool saysSomething (uint32_t value) noexcept { return (value & tagMask) == tag; }
constexpr bool paired (uint32_t value) noexcept { return (value & pairedBit) != 0; }
constexpr uint32_t discontinuities (uint32_t value) noexcept { return (value >> 8) & 0xffu; }
} // namespace detectionClock
} // namespace qn
