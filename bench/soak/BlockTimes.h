#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace qn::soak
{
// How long the audio thread's blocks took, in microseconds: a histogram the audio thread adds
// to without allocating or locking, read by the reporting thread. Times of 10 ms and more
// share the last bucket; the longest is kept exactly.
class BlockTimes
{
public:
    void add (int64_t micros) noexcept
    {
        const auto bucket = micros < 0 ? 0 : (micros >= (int64_t) buckets.size() ? buckets.size() - 1 : (size_t) micros);
        buckets[bucket].fetch_add (1, std::memory_order_relaxed);
        if (micros > longest.load (std::memory_order_relaxed))
            longest.store (micros, std::memory_order_relaxed);
    }

    int64_t count() const noexcept
    {
        int64_t total = 0;
        for (const auto& b : buckets)
            total += b.load (std::memory_order_relaxed);
        return total;
    }

    int64_t longestMicros() const noexcept { return longest.load (std::memory_order_relaxed); }

    // Blocks that took longer than `micros`.
    int64_t over (int64_t micros) const noexcept
    {
        int64_t total = 0;
        for (size_t b = (size_t) micros + 1; b < buckets.size(); ++b)
            total += buckets[b].load (std::memory_order_relaxed);
        return total;
    }

    // The time under which `share` (0 to 1) of the blocks took.
    int64_t percentile (double share) const noexcept
    {
        const auto wanted = (int64_t) ((double) count() * share);
        int64_t seen = 0;
        for (size_t b = 0; b < buckets.size(); ++b)
            if ((seen += buckets[b].load (std::memory_order_relaxed)) >= wanted)
                return (int64_t) b;
        return (int64_t) buckets.size() - 1;
    }

private:
    std::array<std::atomic<int64_t>, 10000> buckets {};
    std::atomic<int64_t> longest { 0 };
};
} // namespace qn::soak
