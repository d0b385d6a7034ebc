#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/LinkViews.h"
#include "editor/Look.h"
#include "editor/WindowTick.h"
#include "plugin/link/LinkProcessor.h"

namespace qn
{
// The Link window, 420 x 250: under its title, the listening panel (what the listener does,
// the player's delay, the input level) and the duck controls with their light. Message thread.
class LinkEditor : public juce::AudioProcessorEditor
{
public:
    explicit LinkEditor (LinkProcessor& p);
    ~LinkEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    // Each tick: the status lines, the meter and the light, each repainted only when what it
    // shows has changed.
    void tick();

    ListenerView& listenerView() { return listening; }
    DuckView& duckView() { return ducking; }

    static constexpr int width = 420;
    static constexpr int height = 250;

private:
    qn::Look look;
    ListenerView listening;
    DuckView ducking;
    WindowTick ticker { *this, [this] { tick(); } };
    // The controls' tooltips, inside the window (a plug-in's window is the host's child).
    juce::TooltipWindow tooltips { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkEditor)
};
} // namespace qn
