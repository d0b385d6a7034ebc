#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

#include "engine/loading/DecodePool.h"
#include "engine/pads/PadBank.h"

namespace qn
{
// Keeps the pads' sounds at the host's rate. When the host's rate changes, or a sound at another
// rate lands on a pad (a session restored before the host said its rate), converts it in the
// background and puts the converted sound in its place on whichever pad holds it then (pads
// may have been swapped meanwhile); a sound no pad holds any more is given up. Until then the
// voices play the sound at its own rate, and a voice sounding through the change goes on in
// the converted one from the same instant (Voices::followPads).
// Any thread: follow, rate, checkSoon. Message thread: check, and the results' delivery. The
// pads change under `padsLock`.
class RateFollower : private juce::AsyncUpdater,
                     private juce::Timer
{
public:
    RateFollower (PadBank& pads, juce::CriticalSection& padsLock);
    // Stops the conversions in progress and waits for them.
    ~RateFollower() override;

    // The host's rate; the pads follow it on the message thread.
    void follow (double rate);
    // 0 until the host has said its rate.
    double rate() const noexcept { return hostRate.load(); }

    // Converts every pad's sound that is at another rate and not on its way already.
    void check();
    // The same, soon, on the message thread: after a pad changed on another thread.
    void checkSoon() { triggerAsyncUpdate(); }
    // True while a conversion runs or waits to be delivered.
    bool isBusy() const;

private:
    struct Job
    {
        std::shared_ptr<const Sample> from;
        double rate = 0.0;
        std::atomic<bool> cancelled { false };
        std::atomic<bool> done { false };
        // Written by the worker before `done`; null when it could not be converted.
        std::shared_ptr<Sample> result;
    };

    void handleAsyncUpdate() override;
    // Lets go of the sounds replaced a moment ago, once the voices have moved on from them.
    void timerCallback() override;
    void deliver (const Job& job);
    void start (std::shared_ptr<const Sample> sample, double rate);
    int padHolding (const std::shared_ptr<const Sample>& sample) const;
    bool converting (const std::shared_ptr<const Sample>& sample) const;

    PadBank& pads;
    juce::CriticalSection& padsLock;
    std::atomic<double> hostRate { 0.0 };
    // One for each sound being converted, cancelled ones until they have ended.
    std::vector<std::shared_ptr<Job>> jobs;
    // A sound that could not be converted to a rate is not tried again at that rate.
    struct Failure
    {
        std::weak_ptr<const Sample> sample;
        double rate = 0.0;
    };
    std::vector<Failure> failed;
    // Declared last: it waits for the running conversions before anything they use goes.
    DecodePool::Jobs workers;

    JUCE_DECLARE_NON_COPYABLE (RateFollower)
};
} // namespace qn
