#pragma once

#include <cstdint>

// The clocks the processes that share the files agree on. Any thread; they never block.
namespace qn
{
// The system's monotonic millisecond counter (time since start-up), as every process sees it.
// The files' liveness stamps ("beat", "stamp") are readings of it.
uint32_t millisecondCounter() noexcept;

// The freshness rule: a stamp of that counter is fresh while it is at most maxAgeMs old at
// nowMs. The counter wraps after 49.7 days, and the difference with it; a stamp from the future
// is not fresh.
inline bool isFreshStamp (uint32_t stamp, uint32_t nowMs, uint32_t maxAgeMs) noexcept
{
    return (uint32_t) (nowMs - stamp) <= maxAgeMs;
}

// The monotonic clock in nanoseconds that click times and detections share.
int64_t steadyClockNanos() noexcept;
// A source of that clock; tests put their own in place.
using SteadyClock = int64_t (*)() noexcept;
} // namespace qn
