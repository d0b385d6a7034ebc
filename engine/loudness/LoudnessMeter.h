#pragma once

#include <functional>
#include <optional>

#include "engine/loudness/Loudness.h"

namespace qn
{
// Told how far a measurement has come (0 to 1), from whichever thread measured the last
// stretch; answering false stops it.
using MeasureProgress = std::function<bool (double fraction)>;

// Long files are measured in two halves at once, the second by an idle worker of the decode
// pool where there is one (about 22 s at 48 kHz).
constexpr int defaultMeasureSplitFrames = 1 << 20;

// Any thread but the audio thread and, for a long file, the message thread. Measures the
// loudness and true peak of two channels of `frames` samples at `sampleRate`, as a listener
// hears them on the left and right outputs (weights 1, 1). None when `progress` asked to stop
// or the memory for it could not be had. A rate the meter cannot take (below 8 kHz or above
// 2.8 MHz) measures as not measurable.
std::optional<LoudnessFigures> measureLoudness (const float* left, const float* right, int frames, double sampleRate,
                                                const MeasureProgress& progress = {},
                                                int splitAtFrames = defaultMeasureSplitFrames);
} // namespace qn
