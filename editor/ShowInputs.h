#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The switches for what else plays the show, in the column above the logo: "KEYS" (the
// computer's keys fire the pads). Message thread.
class ShowInputs : public juce::Component
{
public:
    // Where it lies in the window.
    static juce::Rectangle<int> area() { return { 14, 56, 170, 40 }; }

    explicit ShowInputs (PadsProcessor& p);

    // Follows a change the processor made (a session restored).
    void tick();
    void resized() override;

    juce::TextButton& keysButton() { return keys; }

private:
    PadsProcessor& proc;
    juce::TextButton keys;

    JUCE_DECLARE_NON_COPYABLE (ShowInputs)
};
} // namespace qn
