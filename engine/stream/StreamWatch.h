#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <functional>

#include "engine/playback/Voices.h"

namespace qn
{
// Watches the voices that play long files, for the window and the session's log: a pad whose
// voice played silence for want of the disk says so while it lasts (and a little after, so an
// operator can read it), each such stretch is written to the log with its length, and a file
// that went away or changed while it played is handed on once (`onFault`).
// Message thread: everything here, and `onFault`.
class StreamWatch : private juce::Timer
{
public:
    explicit StreamWatch (const Voices& voices);
    ~StreamWatch() override;

    // The host's rate, for the log's seconds.
    void prepare (double rate) noexcept { sampleRate = rate; }

    // Whether the pad's voice played silence for want of the disk in the last 1.5 s.
    bool isStarving (int pad) const;

    std::function<void (int pad, StreamSlot::Fault fault)> onFault;

    // Takes what the voices report now (the timer does this four times a second).
    void check();

private:
    void timerCallback() override { check(); }

    const Voices& voices;
    double sampleRate = 48000.0;
    std::array<int64_t, numPads> starvedSeen {};
    std::array<double, numPads> starvedAtMs {};
    std::array<bool, numPads> faultTold {};
};
} // namespace qn
