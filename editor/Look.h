#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qn
{
// The window's drawing style: the dark palette on the framework's controls, with buttons,
// combo boxes and knobs drawn by hand.
class Look : public juce::LookAndFeel_V4
{
public:
    Look();
    ~Look() override;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

// A rotary knob with its value box below and its caption in a label, as the windows show them.
void styleKnob (juce::Slider& slider, juce::Label& label, const juce::String& caption, int valueBoxWidth,
                int valueBoxHeight, float captionHeight);
} // namespace qn
