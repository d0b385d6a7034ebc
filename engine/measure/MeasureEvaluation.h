#pragma once

#include <juce_core/juce_core.h>

#include <array>

#include "engine/shared/Layouts.h"
#include "engine/shared/Protocol.h"

namespace qn
{
// Pure functions over a snapshot of the table: any thread (the window's timer in use).
struct MeasureResult
{
    enum class Kind { noMicHeard, clocksDisagree, weak, unstable, tooLong, stable };
    Kind kind = Kind::noMicHeard;
    double value = 0.0;  // ms, the mean of the agreeing latencies
    int agreeing = 0;

    // The status line: "No mic heard it", "Clocks disagree: measure again", "Weak signal:
    // measure again", "Unstable: retry", "Over 800 ms" or "10.25 ms  (4/5)".
    juce::String text() const;
};

// Turns a finished run's detections into a latency: per click the earliest detection within
// 15 dB of its loudest, kept between 0.3 and 950 ms; at least three of them agreeing within
// 1.5 ms of the (upper) median. Reads at most the table's first 64 entries, whatever it says.
// A number is given only when the times can be trusted: "No mic heard it" when the run has no
// detection at all; the clocks disagree when the player's clock did not keep one line through
// the run (playerClockSteady false), when a listener says it could not date a detection in the
// player's cycles, or when what was heard does not fit the clicks (before them, or too soon);
// a weak signal when fewer than three clicks were heard in time.
MeasureResult evaluateRun (const MeasureTable* table, int32_t runId, const std::array<int64_t, protocol::clicksPerRun>& clickTimes,
                           bool playerClockSteady = true);
} // namespace qn
