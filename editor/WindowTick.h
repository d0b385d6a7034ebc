#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qn
{
// The one tick policy of both windows. On a screen the ticks ride the display's refresh, which
// the framework wakes the process for anyway, at most every 50 ms (every third frame at 60 Hz),
// and a timer only stands in once a second for a refresh that stopped (a display asleep), so
// that a finished measurement is still taken in. Off a screen a 50 ms timer ticks.
// Message thread.
class WindowTick : private juce::Timer
{
public:
    static constexpr int tickMs = 50;
    static constexpr int standInMs = 1000;

    WindowTick (juce::Component& owner, std::function<void()> tick);
    ~WindowTick() override;

    // The owner calls this from parentHierarchyChanged, and once it is built.
    void followScreen();
    // The timer's interval now: 50 off a screen, 1000 on one.
    int timerInterval() const { return getTimerInterval(); }
    juce::uint32 lastTickMs() const { return lastTick; }

private:
    void timerCallback() override;
    void refreshed();

    juce::Component& owner;
    const std::function<void()> onTick;
    juce::uint32 lastTick = 0;
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE (WindowTick)
};
} // namespace qn
