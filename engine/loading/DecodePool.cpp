#include "engine/loading/DecodePool.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace qn
{
std::shared_ptr<DecodePool> DecodePool::shared()
{
    static std::mutex guard;
    // Weak, so that the pool ends with its last user. That user must not be a job on a worker,
    // since the destructor would then join its own thread.
    static std::weak_ptr<DecodePool> current;
    const std::lock_guard<std::mutex> hold (guard);
    auto pool = current.lock();
    if (pool == nullptr)
    {
        pool = std::make_shared<DecodePool> ((int) std::thread::hardware_concurrency());
        current = pool;
    }
    return pool;
}

// `hardware_concurrency` may answer 0, which still allows one worker.
DecodePool::DecodePool (int workers) : maxWorkers (std::max (1, workers)) {}

DecodePool::~DecodePool()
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

bool DecodePool::enqueue (std::function<void()>& job, Jobs* owner)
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
                // No thread to be had: the threads there are take the job, or, without any, the caller.
            }
        }
        if (threads.empty())
            return false;
        waiting.push_back ({ std::move (job), owner });
    }
    wake.notify_one();
    return true;
}

void DecodePool::drop (Jobs& owner)
{
    std::unique_lock<std::mutex> hold (mutex);
    // The dropped jobs' captures are destroyed with the mutex held, so their destructors must not
    // call into the pool.
    waiting.erase (std::remove_if (waiting.begin(), waiting.end(), [&owner] (const Waiting& w) { return w.owner == &owner; }),
                   waiting.end());
    jobEnded.wait (hold, [&owner] { return owner.running == 0; });
}

// Not to be called from one of the owner's own jobs: that job counts as running, so the wait would
// never end.
void DecodePool::waitFor (Jobs& owner)
{
    std::unique_lock<std::mutex> hold (mutex);
    jobEnded.wait (hold, [this, &owner]
    {
        return owner.running == 0
               && std::none_of (waiting.begin(), waiting.end(), [&owner] (const Waiting& w) { return w.owner == &owner; });
    });
}

void DecodePool::work()
{
    // Named, so that a debugger, a profiler or a test tells the pool's workers from the rest.
    juce::Thread::setCurrentThreadName (workerName);
    std::unique_lock<std::mutex> hold (mutex);
    for (;;)
    {
        ++idle;
        wake.wait (hold, [this] { return stopping || ! waiting.empty(); });
        --idle;
        if (stopping)
            return;
        auto next = std::move (waiting.front());
        waiting.pop_front();
        if (next.owner != nullptr)
            ++next.owner->running;
        hold.unlock();
        try
        {
            next.job();
        }
        catch (...)
        {
            // A job answers for its own failures; one that throws anyway must not end the process.
        }
        // The job's captures go before its owner may be told it ended.
        next.job = nullptr;
        hold.lock();
        if (next.owner != nullptr && --next.owner->running == 0)
            jobEnded.notify_all();
    }
}

DecodePool::Jobs::Jobs (std::shared_ptr<DecodePool> p) : pool (std::move (p)) {}

DecodePool::Jobs::~Jobs()
{
    pool->drop (*this);
}

void DecodePool::Jobs::waitForAll()
{
    pool->waitFor (*this);
}

void DecodePool::Jobs::add (std::function<void()> job)
{
    if (! pool->enqueue (job, this))
        job();
}

// Goes from offered to running to done, or from offered to withdrawn. The step out of offered is
// made under the mutex, so the work runs at most once.
struct DecodePool::Helper::State
{
    enum class Stage { offered, running, done, withdrawn };

    explicit State (std::function<void()> w) : work (std::move (w)) {}

    // Runs the work unless someone else has it already.
    void runIfOffered()
    {
        {
            const std::lock_guard<std::mutex> hold (mutex);
            if (stage != Stage::offered)
                return;
            stage = Stage::running;
        }
        try
        {
            work();
        }
        catch (...)
        {
            // Written without the lock, but before the stage becomes done, so whoever sees done
            // under the mutex may read it.
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> hold (mutex);
            stage = Stage::done;
        }
        ended.notify_all();
    }

    void withdrawOrWait()
    {
        std::unique_lock<std::mutex> hold (mutex);
        if (stage == Stage::offered)
            stage = Stage::withdrawn;
        ended.wait (hold, [this] { return stage == Stage::done || stage == Stage::withdrawn; });
    }

    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable ended;
    Stage stage = Stage::offered;
    std::exception_ptr failure;
};

DecodePool::Helper::Helper (DecodePool& pool, std::function<void()> work)
    : state (std::make_shared<State> (std::move (work)))
{
    // Where no worker can be had, the work stays offered and `finish` runs it.
    std::function<void()> job = [s = state] { s->runIfOffered(); };
    // The queued entry may outlive the Helper. It shares the `State`, finds the stage no longer
    // offered and does nothing.
    pool.enqueue (job, nullptr);
}

DecodePool::Helper::~Helper()
{
    state->withdrawOrWait();
}

void DecodePool::Helper::finish()
{
    state->runIfOffered();
    state->withdrawOrWait();
    // Emptied as it is rethrown, so a second `finish` returns normally.
    if (state->failure != nullptr)
        std::rethrow_exception (std::exchange (state->failure, nullptr));
}

void DecodePool::Helper::withdraw()
{
    state->withdrawOrWait();
}
} // namespace qn
