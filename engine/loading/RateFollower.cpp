#include "engine/loading/RateFollower.h"

#include "engine/decode/RateConversion.h"
#include "engine/loading/SampleLoad.h"

#include <algorithm>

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
        job->cancelled.store (true);
}

void RateFollower::follow (double rate)
{
    if (rate > 0.0 && hostRate.exchange (rate) != rate)
        triggerAsyncUpdate();
}

bool RateFollower::isBusy() const
{
    return isUpdatePending() || ! jobs.empty();
}

int RateFollower::padHolding (const std::shared_ptr<const Sample>& sample) const
{
    for (int pad = 0; pad < numPads; ++pad)
        if (pads.sample (pad) == sample)
            return pad;
    return -1;
}

bool RateFollower::converting (const std::shared_ptr<const Sample>& sample) const
{
    return std::any_of (jobs.begin(), jobs.end(), [&sample] (const auto& job)
                        { return job->from == sample && ! job->cancelled.load(); });
}

void RateFollower::check()
{
    const auto rate = hostRate.load();
    if (rate <= 0.0)
        return;
    const juce::ScopedLock hold (padsLock);
    // A conversion of a sound no pad holds any more, or to a rate gone by, is given up.
    for (auto& job : jobs)
        if (job->rate != rate || padHolding (job->from) < 0)
            job->cancelled.store (true);
    for (int pad = 0; pad < numPads; ++pad)
    {
        auto sample = pads.sample (pad);
        if (sample == nullptr || ! worthConverting (sample->sampleRate, rate) || converting (sample))
            continue;
        const auto failedBefore = std::any_of (failed.begin(), failed.end(), [&] (const Failure& f)
                                               { return f.rate == rate && f.sample.lock() == sample; });
        if (failedBefore)
            continue;
        start (std::move (sample), rate);
    }
}

void RateFollower::start (std::shared_ptr<const Sample> sample, double rate)
{
    auto job = std::make_shared<Job>();
    job->from = std::move (sample);
    job->rate = rate;
    jobs.push_back (job);
    workers.add ([this, job]
    {
        const auto keepGoing = [&job] (double) { return ! job->cancelled.load (std::memory_order_relaxed); };
        try
        {
            auto converted = convertedSample (*job->from, job->rate, keepGoing);
            // A sound whose loudness was still being measured is measured here again.
            if (converted != nullptr && ! converted->loudness.get().has_value())
                settleLoudness (*converted, std::nullopt, keepGoing);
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
        for (auto job = jobs.begin(); job != jobs.end();)
        {
            if (! (*job)->done.load (std::memory_order_acquire))
            {
                ++job;
                continue;
            }
            deliver (**job);
            job = jobs.erase (job);
        }
    }
    check();
}

void RateFollower::deliver (const Job& job)
{
    const auto pad = padHolding (job.from);
    if (job.cancelled.load() || pad < 0 || job.rate != hostRate.load())
        return;
    if (job.result == nullptr)
    {
        // Only the sounds still held are remembered.
        failed.erase (std::remove_if (failed.begin(), failed.end(), [] (const Failure& f) { return f.sample.expired(); }),
                      failed.end());
        failed.push_back ({ job.from, job.rate });
        return;
    }
    pads.publish (pad, job.result, juce::File (pads.content (pad).path));
    startTimer (1000);
}

void RateFollower::timerCallback()
{
    stopTimer();
    pads.releaseUnused();
}
} // namespace qn
