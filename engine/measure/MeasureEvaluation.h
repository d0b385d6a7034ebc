#pragma once

#include <juce_core/juce_core.h>

#include <array>

#include "engine/link/SharedLayouts.h"

namespace qn
{
// Pure functions over a snapshot of the table: any thread (the window's timer in use).
struct MeasureResult
{
    enum class Kind { noMicHeard, unstable, tooLong, stable };
    Kind kind = Kind::noMicHeard;
    double value = 0.0;  // ms, the mean of the agreeing latencies
    int agreeing = 0;

    // The status line: "No mic heard it", "Unstable: retry", "Over 800 ms" or "10.25 ms  (4/5)".
    juce::String text() const;
};

// Turns a finished run's detections into a latency: per click the earliest detection within
// 15 dB of its loudest, kept between 0.3 and 950 ms; at least three of them agreeing within
// 1.5 ms of the (upper) median. Reads at most the table's first 64 entries, whatever it says.
MeasureResult evaluateRun (const MeasureTable* table, int32_t runId, const std::array<int64_t, 5>& clickTimes);
} // namespace qn
