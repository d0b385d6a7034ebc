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

int PlayerOsc::padAt (int page, int place) const
{
    return (page < 0 ? proc.show().pages().current() : page) * padsPerPage + place;
}

void PlayerOsc::oscFire (int page, int pad)
{
    proc.commands().send (ShowCommand::fire (padAt (page, pad)));
}

void PlayerOsc::oscStop (int page, int pad)
{
    proc.commands().send (ShowCommand::stop (padAt (page, pad)));
}

void PlayerOsc::oscLevel (int page, int pad, float db)
{
    proc.commands().send (ShowCommand::level (padAt (page, pad), db));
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
    return proc.show().padView (padAt (-1, pad)).stateWord();
}

double PlayerOsc::oscSecondsLeft (int pad)
{
    return proc.show().padView (padAt (-1, pad)).secondsLeft();
}

void PlayerOsc::oscPage (int page)
{
    proc.commands().send (ShowCommand::page (page));
}

int PlayerOsc::oscPageShown()
{
    return proc.show().pages().current();
}

double PlayerOsc::oscDelayMs()
{
    return (double) proc.values().delayMs();
}
} // namespace qn
