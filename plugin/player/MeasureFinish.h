#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace qn
{
// Finishes the player's own measurement runs, whether or not its window is open: a MEASURE
// asked for by OSC, a learnt control or a phone sets the delay as a click on the button does.
// Looks ten times a second on the message thread; calls `finish` there.
class MeasureFinish : private juce::Timer
{
public:
    explicit MeasureFinish (std::function<void()> finish) : finishRun (std::move (finish)) { startTimer (100); }
    ~MeasureFinish() override { stopTimer(); }

private:
    void timerCallback() override { finishRun(); }

    std::function<void()> finishRun;

    JUCE_DECLARE_NON_COPYABLE (MeasureFinish)
};
} // namespace qn
