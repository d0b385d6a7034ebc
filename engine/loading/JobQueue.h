#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qn
{
// A few worker threads that run jobs in the order they were added. The threads start with the
// first job, so an instance that never loads in the background owns none.
// Any thread but the workers: add (which runs the job itself where no thread can be started).
// The destructor waits for the running jobs and drops the waiting ones; jobs that must end
// sooner watch a flag of their own.
class JobQueue
{
public:
    explicit JobQueue (int workers);
    ~JobQueue();

    void add (std::function<void()> job);

private:
    void work();

    const int maxWorkers;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> waiting;
    std::vector<std::thread> threads;
    int idle = 0;
    bool stopping = false;

    JobQueue (const JobQueue&) = delete;
    JobQueue& operator= (const JobQueue&) = delete;
};
} // namespace qn
