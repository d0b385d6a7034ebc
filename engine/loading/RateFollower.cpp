#include "engine/loading/RateFollower.h"

#include "engine/loading/SampleLoad.h"

namespace qn
{
RateFollower::RateFollower (PadBank& p, juce::CriticalSection& lock)
    : pads (p),
      padsLock (lock)
{
}

RateFollower::~RateFollower()
{
    cancelPendingUpdate();
    stopTimer();
    for (auto& job : jobs)
        if (job != nullptr)
            job->cancelled.store (true);
}

void RateFollower::follow (double rate)
{
    if (rate > 0.0 && hostRate.exchange (rate) != rate)
        triggerAsyncUpdate();
}

bool RateFollower::isBusy() const
{
    if (isUpdatePending())
        return true;
    for (const auto& job : jobs)
        if (job != nullptr)
            return true;
    return false;
}

void RateFollower::check()
{
    const auto rate = hostRate.load();
    if (rate <= 0.0)
        return;
    const juce::ScopedLock hold (padsLock);
    for (int pad = 0; pad < numPads; ++pad)
    {
        auto sample = pads.sample (pad);
        auto& job = jobs[(size_t) pad];
        // A conversion for a sound the pad no longer holds, or to a rate gone by, is given up;
        // the pad's sound is converted again once it has stopped.
        if (job != nullptr && (job->from != sample || job->rate != rate))
            job->cancelled.store (true);
        const auto triedBefore = failed[(size_t) pad].lock() == sample && failedRate[(size_t) pad] == rate;
        if (job == nullptr && sample != nullptr && sample->sampleRate != rate && ! triedBefore)
            start (pad, std::move (sample), rate);
    }
}

void RateFollower::start (int pad, std::shared_ptr<const Sample> sample, double rate)
{
    auto job = std::make_shared<Job>();
    job->from = std::move (sample);
    job->rate = rate;
    jobs[(size_t) pad] = job;
    workers.add ([this, job]
    {
        try
        {
            auto converted = convertedSample (*job->from, job->rate,
                                              [&job] (double) { return ! job->cancelled.load (std::memory_order_relaxed); });
            // A sound whose loudness was still being measured is measured here again.
            if (converted != nullptr && ! converted->loudness.get().has_value())
                settleLoudness (*converted, std::nullopt,
                                [&job] (double) { return ! job->cancelled.load (std::memory_order_relaxed); });
            job->result = std::move (converted);
        }
        catch (...)
        {
            // Memory that cannot be had leaves the pad at its own rate, as a failed conversion.
        }
        job->done.store (true, std::memory_order_release);
        triggerAsyncUpdate();
    });
}

void RateFollower::handleAsyncUpdate()
{
    {
        const juce::ScopedLock hold (padsLock);
        for (int pad = 0; pad < numPads; ++pad)
        {
            auto& job = jobs[(size_t) pad];
            if (job == nullptr || ! job->done.load (std::memory_order_acquire))
                continue;
            deliver (pad, *job);
            job = nullptr;
        }
    }
    check();
}

void RateFollower::deliver (int pad, const Job& job)
{
    if (job.cancelled.load())
        return;
    if (job.result == nullptr)
    {
        failed[(size_t) pad] = job.from;
        failedRate[(size_t) pad] = job.rate;
        return;
    }
    if (pads.sample (pad) != job.from || job.rate != hostRate.load())
        return;
    pads.publish (pad, job.result, juce::File (pads.content (pad).path));
    startTimer (1000);
}

void RateFollower::timerCallback()
{
    stopTimer();
    pads.releaseUnused();
}
} // namespace qn
