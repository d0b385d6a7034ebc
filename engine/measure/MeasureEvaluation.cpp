#include "engine/measure/MeasureEvaluation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qn
{
namespace
{
constexpr int clicksPerRun = 5;
constexpr float startingPeak = -200.0f;
constexpr float windowBelowPeak = 15.0f;
constexpr double minLatencyMs = 0.3;
constexpr double maxLatencyMs = 950.0;
constexpr double agreementMs = 1.5;
constexpr int minAgreeing = 3;
constexpr double maxDelayMs = 800.0;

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
        case Kind::unstable:   return "Unstable: retry";
        case Kind::tooLong:    return "Over 800 ms";
        case Kind::stable:     break;
    }
    return juce::String (value, 2) + " ms  (" + juce::String (agreeing) + "/" + juce::String (clicksPerRun) + ")";
}

MeasureResult evaluateRun (const MeasureTable* table, int32_t runId, const std::array<int64_t, 5>& clickTimes)
{
    MeasureResult result;
    if (table == nullptr)
        return result;

    const auto entries = std::min (table->count.load(), (int32_t) MeasureTable::maxEntries);
    std::vector<double> kept;
    for (int i = 0; i < clicksPerRun && entries > 0; ++i)
    {
        double latency = 0.0;
        if (clickLatency (*table, entries, runId, (uint32_t) (i + 1), clickTimes[(size_t) i], latency)
            && latency > minLatencyMs && latency < maxLatencyMs)
            kept.push_back (latency);
    }

    if ((int) kept.size() < minAgreeing)
        return result;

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
