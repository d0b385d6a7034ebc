#pragma once

#include <cstdint>

#include "engine/Realtime.h"
#include "engine/shared/Clocks.h"
#include "engine/shared/Layouts.h"

// The rules every process that shares the files keeps, beside the layouts that carry them.
namespace qn::protocol
{
// A measurement run sends this many clicks, numbered from 1 in the table's entries.
constexpr int clicksPerRun = 5;

// A player rewrites its trigger slot's stamp in every audio block, so a stamp older than this
// means its host stopped or crashed: the slot must not keep a channel ducked for ever.
constexpr uint32_t triggerFreshMs = 500;

// A player rewrites the table's runBeat in every block while its run lasts, and beat in every
// block at all; older stamps than these mean it stopped (host blocks are far shorter).
constexpr uint32_t runBeatFreshMs = 500;
constexpr uint32_t beatFreshMs = 1000;

// A player's cycle older than this is not the cycle of a player that is running.
constexpr uint32_t cycleFreshMs = 500;

// Whether `slot` of the trigger file is held at the millisecond counter's `nowMs`: active, and
// its stamp fresh.
inline bool isSlotHeld (const TriggerFile& file, int slot, uint32_t nowMs) noexcept QN_NONBLOCKING
{
    if (slot < 0 || slot >= TriggerFile::slots)
        return false;
    return file.active[slot].load() == 1 && isFreshStamp (file.stamp[slot].load(), nowMs, triggerFreshMs);
}
} // namespace qn::protocol
