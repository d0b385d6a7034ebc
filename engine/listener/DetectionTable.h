#pragma once

#include <cstdint>

#include "engine/Realtime.h"
#include "engine/shared/Layouts.h"

namespace qn
{
// Appends one detection to the measure table, with what the listener says of its clock (0:
// nothing); false when the table's 64 entries are taken.
// Any number of writers, in any processes, may append at once: each takes an entry of its
// own by moving `count` on with a compare-and-exchange, so none overwrites another's, and
// fills it with the run's id last, so that a reader that finds the id finds the rest.
// Any thread; never blocks.
bool appendDetection (MeasureTable& table, int32_t run, uint32_t click, int64_t timeNanos,
                      float levelDb, uint32_t clock = 0) noexcept QN_NONBLOCKING;
} // namespace qn
