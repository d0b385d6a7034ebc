#pragma once

#include "engine/Realtime.h"

#include <cstdint>

namespace qn
{
// The block is mixed in chunks of at most this many frames, so that the positions of all
// pads fit a small table on the stack.
constexpr int mixChunkFrames = 64;
constexpr int mixLanes = 16;

// Writes each lane's read position before every frame of the chunk into
// positions[frame * mixLanes + lane] and leaves pos at the position after the last frame.
// The sixteen sums run side by side; each lane adds its ratio one frame at a time, exactly
// as a voice does on its own.
void stepPositions (double* positions, double* pos, const double* ratio, int numFrames) noexcept QN_NONBLOCKING;

// Adds amplitude times the linear interpolation of the stereo sample at each of the lane's
// positions to the two outputs. Every position must lie inside the sample (its index plus
// one readable) and below 2^31. The result is the same, bit for bit, as one frame at a time.
void mixInterpolated (const double* lanePositions, const float* left, const float* right, float* outLeft,
                      float* outRight, int numFrames, float amplitude) noexcept QN_NONBLOCKING;
} // namespace qn
