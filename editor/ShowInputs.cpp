#include "editor/ShowInputs.h"

#include "editor/Controls.h"

namespace qn
{
namespace
{
juce::String targetName (int target)
{
    switch (target)
    {
        case midiTarget::stopAll: return "STOP ALL";
        case midiTarget::fadeAll: return "FADE ALL";
        case midiTarget::measure: return "MEASURE";
        default: return "Pad " + juce::String (target + 1);
    }
}
} // namespace

ShowInputs::ShowInputs (PadsProcessor& p) : proc (p)
{
    addToggle (*this, keys, "KEYS", false);
    keys.setTooltip ("Keys 1-4, Q-R, A-F and Z-V fire the pads as they lie; Esc fades all, Shift+Esc stops all");
    keys.setToggleState (proc.keysPlayPads(), juce::dontSendNotification);
    keys.onClick = [this] { proc.setKeysPlayPads (keys.getToggleState()); };

    addToggle (*this, learn, "LEARN", false);
    learn.setTooltip ("Click a pad, FADE ALL, STOP ALL or MEASURE, then press a MIDI note or control for it");
    learn.onClick = [this]
    {
        picked = -1;
        proc.midiBindings().learn (-1);
        showLearning();
    };

    forget.setButtonText ("Forget");
    forget.setTooltip ("Unbinds the MIDI control from what was picked");
    forget.onClick = [this]
    {
        proc.midiBindings().forget (picked);
        showLearning();
    };
    addChildComponent (forget);

    status.setFont (juce::Font (12.5f));
    status.setJustificationType (juce::Justification::centred);
    status.setColour (juce::Label::textColourId, kCream.withAlpha (0.8f));
    addChildComponent (status);

    // A click leaves the keys with the window, not with a switch.
    for (auto* button : { &keys, &learn, &forget })
        button->setWantsKeyboardFocus (false);
}

ShowInputs::~ShowInputs()
{
    // No control may stay swallowed for a window that is gone.
    proc.midiBindings().learn (-1);
}

bool ShowInputs::pick (int target)
{
    if (! isLearning())
        return false;
    picked = target;
    proc.midiBindings().learn (target);
    showLearning();
    return true;
}

void ShowInputs::tick()
{
    if (keys.getToggleState() != proc.keysPlayPads())
        keys.setToggleState (proc.keysPlayPads(), juce::dontSendNotification);
    if (isLearning() && proc.midiBindings().settleLearnt())
        showLearning();
}

void ShowInputs::showLearning()
{
    status.setVisible (isLearning());
    forget.setVisible (isLearning() && picked >= 0 && proc.midiBindings().boundTo (picked).has_value());
    if (picked < 0)
    {
        status.setText ("Click a pad or a button", juce::dontSendNotification);
        return;
    }
    const auto bound = proc.midiBindings().boundTo (picked);
    const auto waiting = proc.midiBindings().learning() == picked;
    status.setText (targetName (picked) + "\n"
                        + (waiting ? juce::String ("Press a MIDI control") : bound ? bound->describe() : juce::String ("Not bound")),
                    juce::dontSendNotification);
}

void ShowInputs::resized()
{
    keys.setBounds (10, 6, getWidth() - 20, 28);
    learn.setBounds (10, 42, getWidth() - 20, 28);
    status.setBounds (0, 76, getWidth(), 36);
    forget.setBounds (40, 116, getWidth() - 80, 24);
}
} // namespace qn
