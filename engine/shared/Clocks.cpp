/*
 * Reads the system's monotonic clock, as wrapping 32-bit milliseconds or as 64-bit nanoseconds.
 */
#include "engine/shared/Clocks.h"

#include <chrono>
#include <time.h>

namespace qn
{
uint32_t millisecondCounter() noexcept
{
    timespec t {};
    ::clock_gettime (CLOCK_MONOTONIC, &t);
    // Summed in 64 bits and cut to 32 last, so the counter wraps modulo 2^32.
    return (uint32_t) ((uint64_t) t.tv_sec * 1000u + (uint64_t) t.tv_nsec / 1000000u);
}

int64_t steadyClockNanos() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace qn
