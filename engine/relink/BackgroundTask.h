#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <thread>

namespace qn
{
// One piece of file work at a time (a search, a collect) on a thread of its own, so that the
// window keeps answering. Message thread: start, stop, isRunning; the work runs on its thread
// and watches the flag it is given; `finished` is told on the message thread once it is over.
class BackgroundTask : private juce::AsyncUpdater
{
public:
    using Work = std::function<void (const std::atomic<bool>& stopAsked)>;

    // Asks the work to stop and waits for it; `finished` is not told.
    ~BackgroundTask() override;

    // False, with nothing started, while another piece of work runs.
    bool start (Work work, std::function<void()> finished);
    // Asks the work to stop; it ends soon after, and `finished` is told as usual.
    void stop() { stopAsked.store (true); }
    bool isRunning() const { return running; }

private:
    void handleAsyncUpdate() override;

    std::thread thread;
    std::atomic<bool> stopAsked { false };
    bool running = false;
    std::function<void()> onFinished;
};
} // namespace qn
