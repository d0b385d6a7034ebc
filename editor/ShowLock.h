#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// Above the panel: LOCK, which keeps the show as it is while it plays (pads fire, stop and
// fade; loading, clearing, dropping, moving, presets and cue edits say "Locked"), and the end
// warning: how many seconds before its end a sounding pad's tile flashes. Both are the show's,
// kept with the session; the window follows a change made behind its back. Message thread.
class ShowLock : public juce::Component
{
public:
    explicit ShowLock (PadsProcessor& p);

    static juce::Rectangle<int> area() { return { 784, 10, 178, 26 }; }
    // The warnings offered, in seconds (0: off).
    static constexpr int warnings[] = { 0, 5, 10, 15, 20, 30, 60 };

    void tick();
    juce::TextButton& lockButton() { return lock; }
    juce::ComboBox& warningBox() { return warning; }

    void resized() override;

private:
    void show();

    PadsProcessor& proc;
    juce::TextButton lock;
    juce::ComboBox warning;
};
} // namespace qn
