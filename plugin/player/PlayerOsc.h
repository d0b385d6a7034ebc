#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

#include "engine/control/OscServer.h"

namespace qn
{
class PadsProcessor;

// The player as its OSC server sees it: the same requests a click makes, and the states the
// window reads. A level arrives on the server's thread and is set on the message thread, the
// last one of a burst only, so that a flood of levels costs the message thread one pass.
class PlayerOsc : public OscShow,
                  private juce::AsyncUpdater
{
public:
    explicit PlayerOsc (PadsProcessor& p);
    ~PlayerOsc() override;

    void oscFire (int pad) override;
    void oscStop (int pad) override;
    void oscLevel (int pad, float db) override;
    void oscStopAll() override;
    void oscFadeAll() override;
    void oscMeasure() override;

    juce::String oscPadState (int pad) override;
    double oscSecondsLeft (int pad) override;
    double oscDelayMs() override;

private:
    void handleAsyncUpdate() override;

    PadsProcessor& proc;
    // The level each pad is to take, NaN for none.
    std::array<std::atomic<float>, 16> levels;
};
} // namespace qn
