#include "plugin/player/PlayerOsc.h"

#include "plugin/player/PadsProcessor.h"

namespace qn
{
void PlayerOsc::setSettings (const Settings& next)
{
    const auto wasListening = server.status().listening;
    const auto changed = ! (next == chosen);
    chosen = next;
    if (! chosen.on)
        server.stop();
    else if (changed || ! wasListening)
        server.start (chosen.port, chosen.fromNetwork);
}

int PlayerOsc::onPage (int place) const
{
    return proc.show().pages().firstPad() + place;
}

void PlayerOsc::oscFire (int pad)
{
    proc.commands().send (ShowCommand::fire (onPage (pad)));
}

void PlayerOsc::oscStop (int pad)
{
    proc.commands().send (ShowCommand::stop (onPage (pad)));
}

void PlayerOsc::oscLevel (int pad, float db)
{
    proc.commands().send (ShowCommand::level (onPage (pad), db));
}

void PlayerOsc::oscStopAll()
{
    proc.commands().send (ShowCommand::stopAll());
}

void PlayerOsc::oscFadeAll()
{
    proc.commands().send (ShowCommand::fadeAll());
}

void PlayerOsc::oscMeasure()
{
    proc.commands().send (ShowCommand::measure());
}

juce::String PlayerOsc::oscPadState (int pad)
{
    return proc.show().padView (onPage (pad)).stateWord();
}

double PlayerOsc::oscSecondsLeft (int pad)
{
    return proc.show().padView (onPage (pad)).secondsLeft();
}

double PlayerOsc::oscDelayMs()
{
    return (double) proc.values().delayMs();
}
} // namespace qn
