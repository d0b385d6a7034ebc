#pragma once

#include <cstdint>

#include "engine/Realtime.h"

namespace qn
{
// Maps the frames an audio thread processes to the machine's steady clock, as a line: frame f
// was processed at origin + f / rate seconds. The earliest (least delayed) block start fixes
// the line, which may then move later by at most 0.02 % of the elapsed audio time, to follow
// drift between the audio clock and the system clock. A single late block is jitter and moves
// nothing.
// It also tells when this side's count of frames lost step with the host's cycles (cycles the
// host never processed, a pause, a burst of blocks ahead of time, a device restart): the line
// starts again from the blocks as they now come, and the count of discontinuities goes up.
// - Where the host counts its frames (JACK's frame time), this side's count keeps step with it:
//   the frames of cycles the host went through without this side are counted in. Only a count
//   that goes back, or forward by more than a minute, is a discontinuity; the line follows the
//   blocks as they come, however the host's clock drifts or wavers.
// - Otherwise blocks that all come late by more than the jitter allowance (under half a block,
//   at least 0.25 ms) for a while (eight blocks and 20 ms at least) are one, and so is a block
//   that comes earlier than the line by more than the allowance (and a burst of them, one).
// Message thread, audio stopped: reset. Audio thread: the rest.
class BlockClock
{
public:
    void reset (double rate) noexcept;

    // Takes the start of a block of numFrames frames: the clock's reading as the block came and,
    // when the host counts its frames (otherwise negative), its 32-bit count of the block's first.
    void advance (int64_t nowNanos, int numFrames, int64_t hostFrame = -1) noexcept QN_NONBLOCKING;

    // Seconds on the steady clock at which frame 0 (since reset) was processed.
    double origin() const noexcept { return clockOrigin; }
    // Frames since reset at the start of the current block (with those of the cycles the host
    // went through without this side, where it counts its frames).
    int64_t blockStart() const noexcept { return start; }
    double rate() const noexcept { return sampleRate; }
    // The steady-clock time of the current block's first frame.
    int64_t blockNanos() const noexcept { return nanosAt ((double) start, clockOrigin); }

    // How often this side's count of frames lost step with the host's since reset.
    uint32_t discontinuities() const noexcept { return restarts; }
    // False while blocks come late and it is not yet known whether they are jitter or the
    // start of a discontinuity.
    bool settled() const noexcept { return lateBlocks == 0; }

    // The steady-clock time in nanoseconds of a frame counted since reset, by a given origin.
    int64_t nanosAt (double frame, double originSeconds) const noexcept
    {
        return (int64_t) (1e9 * (frame / sampleRate + originSeconds));
    }

private:
    void restartAt (double candidate, bool counted) noexcept QN_NONBLOCKING;
    void estimate (double candidate, double nowSeconds, double allowance, int numFrames, bool counted) noexcept QN_NONBLOCKING;

    double sampleRate = 48000.0;
    double clockOrigin = 0.0;
    bool anchored = false;
    int64_t samplePos = 0;
    int64_t start = 0;
    uint32_t restarts = 0;
    bool comingEarly = false;
    int64_t lastHostFrame = -1;
    int lastFrames = 0;

    // The late blocks in a row, when the first of them came and the earliest line they imply.
    int lateBlocks = 0;
    double lateSince = 0.0;
    double lateOrigin = 0.0;
};
} // namespace qn
