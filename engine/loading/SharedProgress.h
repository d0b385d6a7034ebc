#pragma once

#include <algorithm>
#include <atomic>
#include <functional>

namespace qn
{
// The progress of one piece of work that two threads share (the two halves of a file), in
// frames out of a total, told to a callback after each step; the callback's false, or a
// failure on either thread, stops both at their next step. Any thread.
class SharedProgress
{
public:
    using Callback = std::function<bool (double fraction)>;

    SharedProgress (const Callback& callback, double totalFrames) : report (callback), total (std::max (1.0, totalFrames)) {}

    // After each step: false once the work is to stop, on this thread or the other.
    bool advance (int frames)
    {
        if (! report)
            return ! wasStopped();
        // Work done twice (a lead-in) does not carry the fraction past 1.
        const auto done = frames + framesDone.fetch_add (frames, std::memory_order_relaxed);
        if (! report (std::min (1.0, (double) done / total)))
            stop();
        return ! wasStopped();
    }

    void stop() { stopped.store (true, std::memory_order_relaxed); }
    bool wasStopped() const { return stopped.load (std::memory_order_relaxed); }

private:
    const Callback& report;
    const double total;
    std::atomic<long long> framesDone { 0 };
    std::atomic<bool> stopped { false };
};
} // namespace qn
