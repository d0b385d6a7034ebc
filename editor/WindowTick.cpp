#include "editor/WindowTick.h"

namespace qn
{
namespace
{
// A refresh that comes a little early still ticks, so that 60 Hz ticks every third frame.
constexpr juce::uint32 earliestTickMs = 45;
} // namespace

WindowTick::WindowTick (juce::Component& c, std::function<void()> tick)
    : owner (c), onTick (std::move (tick)), refresh (&c, [this] { refreshed(); })
{
}

WindowTick::~WindowTick()
{
    // Stopped before anything it reads goes; a host may close the window from a thread
    // other than the one the timer runs on.
    stopTimer();
}

void WindowTick::followScreen()
{
    startTimer (owner.getPeer() != nullptr ? standInMs : tickMs);
}

void WindowTick::refreshed()
{
    if (juce::Time::getMillisecondCounter() - lastTick >= earliestTickMs)
        timerCallback();
}

void WindowTick::timerCallback()
{
    lastTick = juce::Time::getMillisecondCounter();
    onTick();
}
} // namespace qn
