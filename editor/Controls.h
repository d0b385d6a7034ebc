#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/Look.h"
#include "editor/Palette.h"

namespace qn
{
// A knob of the player's window with its caption, shown in `parent`.
inline void addKnob (juce::Component& parent, juce::Slider& slider, juce::Label& label, const juce::String& caption)
{
    styleKnob (slider, label, caption, 76, 18, 13.0f);
    parent.addAndMakeVisible (slider);
    parent.addAndMakeVisible (label);
}

// A switch of the player's window, blue while on where it warns (a mute, "No trigger").
inline void addToggle (juce::Component& parent, juce::TextButton& button, const juce::String& text, bool blueWhenOn)
{
    button.setClickingTogglesState (true);
    if (text.isNotEmpty())
        button.setButtonText (text);
    if (blueWhenOn)
    {
        button.setColour (juce::TextButton::buttonOnColourId, kBlue);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
    parent.addAndMakeVisible (button);
}

// Every control keeps its last drawing: a repaint of the window around it (a drag, a new
// selection) then costs a copy, and each control draws itself again when it changes.
inline void bufferControls (juce::Component& parent)
{
    for (auto* control : parent.getChildren())
        control->setBufferedToImage (true);
}
} // namespace qn
