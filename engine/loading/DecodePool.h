#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qn
{
// The worker threads that decode files, one pool for every instance in the process: at most
// one thread per core however many players a host opens. The threads start with the first
// job and end with the last user of the pool, so a process that never decodes in the
// background owns none, and an unloaded plug-in leaves none behind.
//
// JUCE's ThreadPool does not fit: it starts all its threads at once, wakes idle ones twice a
// second, waits for a job by polling every 2 ms, and after a timeout kills a thread that is
// still decoding, where a decode must be allowed to reach its next block and stop cleanly.
//
// Any thread: shared, Jobs and Helper. Jobs run on the workers, in the order they were added.
class DecodePool
{
public:
    // What the system calls each worker thread.
    static constexpr const char* workerName = "QN decode";

    // The process's pool, made on first use; kept while anyone holds it.
    static std::shared_ptr<DecodePool> shared();

    explicit DecodePool (int maxWorkers);
    // Waits for running jobs; drops waiting ones.
    ~DecodePool();

    // One owner's jobs. Its destructor drops the owner's waiting jobs and waits for its running
    // ones, so that a job may use what its owner owns. Where no thread can be started, `add`
    // runs the job itself.
    class Jobs
    {
    public:
        explicit Jobs (std::shared_ptr<DecodePool> pool = shared());
        ~Jobs();

        void add (std::function<void()> job);
        // Waits until every job added so far has run and let go of what it captured.
        void waitForAll();

    private:
        friend class DecodePool;
        std::shared_ptr<DecodePool> pool;
        int running = 0; // guarded by the pool's mutex

        Jobs (const Jobs&) = delete;
        Jobs& operator= (const Jobs&) = delete;
    };

    // A piece of work offered to an idle worker while its caller does another piece. Whoever
    // comes first runs it: a worker, or the caller in `finish`, so that it never waits for a
    // queue whose workers are all busy (they may be callers themselves). A throw in the work
    // is caught and handed to `finish`'s caller.
    class Helper
    {
    public:
        Helper (DecodePool& pool, std::function<void()> work);
        // Waits for the work where a worker runs it; never lets it outlive the caller.
        ~Helper();

        // Runs the work here unless a worker took it, waits for it, and rethrows its exception.
        void finish();
        // Leaves the work undone unless a worker took it already, then waits for it.
        void withdraw();

    private:
        struct State;
        std::shared_ptr<State> state;

        Helper (const Helper&) = delete;
        Helper& operator= (const Helper&) = delete;
    };

private:
    struct Waiting
    {
        std::function<void()> job;
        Jobs* owner = nullptr;
    };

    // False, with the job left as it was, where no worker thread can be had.
    bool enqueue (std::function<void()>& job, Jobs* owner);
    void drop (Jobs& owner);
    void waitFor (Jobs& owner);
    void work();

    const int maxWorkers;
    std::mutex mutex;
    std::condition_variable wake, jobEnded;
    std::deque<Waiting> waiting;
    std::vector<std::thread> threads;
    int idle = 0;
    bool stopping = false;

    DecodePool (const DecodePool&) = delete;
    DecodePool& operator= (const DecodePool&) = delete;
};
} // namespace qn
