/*
 * Runs one piece of work on a thread of its own; the thread's last act posts an async update, and
 * handleAsyncUpdate then joins it and tells the callback.
 */
#include "engine/relink/BackgroundTask.h"

namespace qn
{
BackgroundTask::~BackgroundTask()
{
    stopAsked.store (true);
    if (thread.joinable())
        thread.join();
    // With the thread joined nothing can post again, so no update outlives this object.
    cancelPendingUpdate();
}

bool BackgroundTask::start (Work work, std::function<void()> finished)
{
    if (running)
        return false;
    if (thread.joinable())
        thread.join();
    running = true;
    stopAsked.store (false);
    onFinished = std::move (finished);
    thread = std::thread ([this, work = std::move (work)]
    {
        try
        {
            work (stopAsked);
        }
        catch (...)
        {
            // The work reports its own outcome; one that throws ends with what it had.
        }
        triggerAsyncUpdate();
    });
    return true;
}

void BackgroundTask::handleAsyncUpdate()
{
    if (thread.joinable())
        thread.join();
    running = false;
    // `running` is already false here, so the callback may call start again.
    if (auto told = std::move (onFinished))
        told();
}
} // namespace qn
