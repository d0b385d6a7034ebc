/*
 * Shares ownership of each item handed to it and lets go of those it alone still holds, on request
 * or once a second while it exists.
 */
#include "engine/pads/SampleReleasePool.h"

#include <algorithm>

namespace qn
{
SampleReleasePool::SampleReleasePool()
{
    startTimer (1000);
}

SampleReleasePool::~SampleReleasePool()
{
    stopTimer();
}

void SampleReleasePool::keep (std::shared_ptr<void> item)
{
    const juce::ScopedLock sl (lock);
    items.push_back (std::move (item));
}

void SampleReleasePool::releaseUnused()
{
    // Move the unused ones out first so that their memory is freed outside the lock.
    std::vector<std::shared_ptr<void>> unused;
    {
        const juce::ScopedLock sl (lock);
        // A count of 1 is the pool's own reference: items counted 2, 1, 3 are reordered to 2, 3,
        // 1, and the last one goes.
        auto firstUnused = std::stable_partition (items.begin(), items.end(),
                                                  [] (const auto& item) { return item.use_count() > 1; });
        std::move (firstUnused, items.end(), std::back_inserter (unused));
        items.erase (firstUnused, items.end());
    }
}

size_t SampleReleasePool::size() const
{
    const juce::ScopedLock sl (lock);
    return items.size();
}

void SampleReleasePool::timerCallback()
{
    releaseUnused();
}
} // namespace qn
