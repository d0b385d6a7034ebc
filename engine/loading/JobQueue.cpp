#include "engine/loading/JobQueue.h"

#include <algorithm>
#include <system_error>

namespace qn
{
JobQueue::JobQueue (int workers) : maxWorkers (std::max (1, workers)) {}

JobQueue::~JobQueue()
{
    {
        const std::lock_guard<std::mutex> hold (mutex);
        stopping = true;
        waiting.clear();
    }
    wake.notify_all();
    for (auto& thread : threads)
        thread.join();
}

void JobQueue::add (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> hold (mutex);
        // A new thread only when the idle ones cannot take every waiting job.
        if ((int) threads.size() < maxWorkers && (size_t) idle <= waiting.size())
        {
            try
            {
                threads.emplace_back ([this] { work(); });
            }
            catch (const std::system_error&)
            {
                // No thread to be had: the threads there are take it, or, without any, the caller.
            }
        }
        if (! threads.empty())
        {
            waiting.push_back (std::move (job));
            job = nullptr;
        }
    }
    if (job)
        job();
    else
        wake.notify_one();
}

void JobQueue::work()
{
    std::unique_lock<std::mutex> hold (mutex);
    for (;;)
    {
        ++idle;
        wake.wait (hold, [this] { return stopping || ! waiting.empty(); });
        --idle;
        if (stopping)
            return;
        auto job = std::move (waiting.front());
        waiting.pop_front();
        hold.unlock();
        job();
        // The job's captures go before the lock is taken again.
        job = nullptr;
        hold.lock();
    }
}
} // namespace qn
