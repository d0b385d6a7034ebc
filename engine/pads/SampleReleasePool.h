#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace qn
{
// Keeps one reference to every sample a pad has published, so that the audio thread
// never drops the last one and never frees a sample's memory. The message thread lets
// go of the samples nobody else holds any more: at each pad operation, and once a
// second from this pool's own timer, so memory comes back with no window open.
class SampleReleasePool : private juce::Timer
{
public:
    SampleReleasePool();
    ~SampleReleasePool() override;

    // message thread (or the host's state thread)
    void keep (std::shared_ptr<void> item);

    // message thread (or the host's state thread): frees what only the pool still holds
    void releaseUnused();

    size_t size() const;

private:
    void timerCallback() override;

    mutable juce::CriticalSection lock;
    std::vector<std::shared_ptr<void>> items;
};
} // namespace qn
