#include "engine/measure/MeasureEvaluation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/shared/Cycles.h"

namespace qn
{
namespace
{
using protocol::clicksPerRun;
constexpr float startingPeak = -200.0f;
constexpr float windowBelowPeak = 15.0f;
constexpr double minLatencyMs = 0.3;
constexpr double maxLatencyMs = 950.0;
constexpr double agreementMs = 1.5;
constexpr int minAgreeing = 3;
constexpr double maxDelayMs = 800.0;

// What the run's entries say as a whole: whether any exists, and whether any was dated by a
// listener that could not date it in the player's cycles.
struct RunEntries
{
    bool any = false;
    bool undatable = false;
};

RunEntries runEntries (const MeasureTable& table, int entries, int32_t runId)
{
    RunEntries run;
    for (int e = 0; e < entries; ++e)
    {
        const auto& entry = table.entries[e];
        if (entry.id.load() != runId)
            continue;
        run.any = true;
        const auto clock = entry.clock.load();
        if (detectionClock::saysSomething (clock) && ! detectionClock::paired (clock))
            run.undatable = true;
    }
    return run;
}

// The latency of one click in ms, or false when nobody heard it.
bool clickLatency (const MeasureTable& table, int entries, int32_t runId, uint32_t click, int64_t sentAt,
                   double& latency)
{
    auto peak = startingPeak;
    for (int e = 0; e < entries; ++e)
    {
        const auto& entry = table.entries[e];
        const auto level = entry.level.load();
        if (entry.id.load() == runId && entry.click.load() == click && level > peak)
            peak = level;
    }

    bool found = false;
    int64_t earliest = 0;
    for (int e = 0; e < entries; ++e)
    {
        const auto& entry = table.entries[e];
        if (entry.id.load() != runId || entry.click.load() != click || ! (entry.level.load() >= peak - windowBelowPeak))
            continue;
        const auto time = entry.time.load();
        if (! found || time < earliest)
            earliest = time;
        found = true;
    }
    if (! found)
        return false;

    // Wrapping subtraction: a listener's garbage times must not overflow.
    latency = (double) (int64_t) ((uint64_t) earliest - (uint64_t) sentAt) * 1e-6;
    return true;
}
} // namespace

juce::String MeasureResult::text() const
{
    switch (kind)
    {
        case Kind::noMicHeard: return "No mic heard it";
        case Kind::clocksDisagree: return "Clocks disagree: measure again";
        case Kind::weak:       return "Weak signal: measure again";
        case Kind::unstable:   return "Unstable: retry";
        case Kind::tooLong:    return "Over 800 ms";
        case Kind::stable:     break;
    }
    return juce::String (value, 2) + " ms  (" + juce::String (agreeing) + "/" + juce::String (clicksPerRun) + ")";
}

MeasureResult evaluateRun (const MeasureTable* table, int32_t runId, const std::array<int64_t, protocol::clicksPerRun>& clickTimes,
                           bool playerClockSteady)
{
    MeasureResult result;
    if (table == nullptr)
        return result;

    const auto entries = std::min (table->count.load(), (int32_t) MeasureTable::maxEntries);
    const auto run = runEntries (*table, std::max (entries, 0), runId);
    if (! run.any)
        return result;
    if (! playerClockSteady || run.undatable)
    {
        result.kind = MeasureResult::Kind::clocksDisagree;
        return result;
    }

    std::vector<double> kept;
    bool tooSoon = false, tooLate = false;
    for (int i = 0; i < clicksPerRun; ++i)
    {
        double latency = 0.0;
        if (! clickLatency (*table, entries, runId, (uint32_t) (i + 1), clickTimes[(size_t) i], latency))
            continue;
        if (latency > minLatencyMs && latency < maxLatencyMs)
            kept.push_back (latency);
        tooSoon = tooSoon || latency <= minLatencyMs;
        tooLate = tooLate || latency >= maxLatencyMs;
    }

    if ((int) kept.size() < minAgreeing)
    {
        // Heard, but not in time: a click heard before it was sent (or within the time no room
        // can be crossed in) says the clocks are out of step; heard later than any delay the
        // player can set says the delay is too long.
        result.kind = tooSoon ? MeasureResult::Kind::clocksDisagree
                    : tooLate ? MeasureResult::Kind::tooLong
                              : MeasureResult::Kind::weak;
        return result;
    }

    std::sort (kept.begin(), kept.end());
    const auto median = kept[kept.size() / 2];
    double sum = 0.0;
    for (const auto latency : kept)
    {
        if (std::abs (latency - median) <= agreementMs)
        {
            sum += latency;
            ++result.agreeing;
        }
    }

    if (result.agreeing < minAgreeing)
    {
        result.kind = MeasureResult::Kind::unstable;
        return result;
    }

    result.value = sum / result.agreeing;
    // Judged at the resolution the result is shown and "fine" is set in (0.01 ms): a latency of
    // 800 ms measured a few microseconds long is 800, not "Over 800 ms".
    const auto shown = std::round (result.value * 100.0) / 100.0;
    result.kind = shown <= maxDelayMs ? MeasureResult::Kind::stable : MeasureResult::Kind::tooLong;
    return result;
}
} // namespace qn
