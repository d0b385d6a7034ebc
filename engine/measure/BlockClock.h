#pragma once

#include <cstdint>

#include "engine/Realtime.h"

namespace qn
{
// Maps the frames an audio thread processes to the machine's steady clock: the earliest (least
// delayed) block start fixes the relation, and the estimate may move later by at most 0.02 %
// of the elapsed audio time, to follow drift between the audio clock and the system clock.
// Two processes that run this estimate over the same audio stream agree on every frame's time.
// Message thread, audio stopped: reset. Audio thread: the rest.
class BlockClock
{
public:
    void reset (double rate) noexcept;

    // Takes the clock's reading at the start of a block of numFrames frames.
    void advance (int64_t nowNanos, int numFrames) noexcept QN_NONBLOCKING;

    // Seconds on the steady clock at which frame 0 (since reset) was processed.
    double origin() const noexcept { return clockOrigin; }
    // Frames since reset at the start of the current block.
    int64_t blockStart() const noexcept { return start; }
    double rate() const noexcept { return sampleRate; }

    // The steady-clock time in nanoseconds of a frame counted since reset, by a given origin.
    int64_t nanosAt (double frame, double originSeconds) const noexcept
    {
        return (int64_t) (1e9 * (frame / sampleRate + originSeconds));
    }

private:
    double sampleRate = 48000.0;
    double clockOrigin = 1e300;
    int64_t samplePos = 0;
    int64_t start = 0;
};
} // namespace qn
