#include "plugin/player/PlayerOsc.h"

#include "plugin/player/PadsProcessor.h"

#include <cmath>

namespace qn
{
PlayerOsc::PlayerOsc (PadsProcessor& p) : proc (p)
{
    for (auto& level : levels)
        level.store (std::nanf (""));
}

PlayerOsc::~PlayerOsc()
{
    cancelPendingUpdate();
}

void PlayerOsc::oscFire (int pad)
{
    proc.triggerPad (pad);
}

void PlayerOsc::oscStop (int pad)
{
    proc.stopPad (pad);
}

void PlayerOsc::oscLevel (int pad, float db)
{
    levels[(size_t) pad].store (db);
    triggerAsyncUpdate();
}

void PlayerOsc::oscStopAll()
{
    proc.stopAll();
}

void PlayerOsc::oscFadeAll()
{
    proc.fadeAll();
}

void PlayerOsc::oscMeasure()
{
    proc.startMeasurement();
}

void PlayerOsc::handleAsyncUpdate()
{
    for (int pad = 0; pad < (int) levels.size(); ++pad)
    {
        const auto db = levels[(size_t) pad].exchange (std::nanf (""));
        if (std::isnan (db))
            continue;
        // Through a gesture, as a turn of the knob: the host records it as one change.
        auto* gain = proc.parameters().getParameter (ids::gain (pad));
        gain->beginChangeGesture();
        gain->setValueNotifyingHost (gain->convertTo0to1 (db));
        gain->endChangeGesture();
    }
}

juce::String PlayerOsc::oscPadState (int pad)
{
    const auto view = proc.padView (pad);
    if (view.loading >= 0.0f)
        return "loading";
    if (view.missing)
        return "missing";
    if (view.playing)
        return "playing";
    return view.hasContent() ? "loaded" : "empty";
}

double PlayerOsc::oscSecondsLeft (int pad)
{
    const auto view = proc.padView (pad);
    return view.playing ? view.seconds * (1.0 - (double) view.progress) : 0.0;
}

double PlayerOsc::oscDelayMs()
{
    return (double) proc.values().delayMs();
}
} // namespace qn
