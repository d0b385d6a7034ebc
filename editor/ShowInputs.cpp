#include "editor/ShowInputs.h"

#include "editor/Controls.h"
#include "editor/KeyFocus.h"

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

    for (auto* label : { &status, &oscStatus })
    {
        label->setFont (juce::Font (12.0f));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, kCream.withAlpha (0.8f));
        addChildComponent (*label);
    }

    addToggle (*this, osc, "OSC", false);
    osc.setTooltip ("Other show software and tablets fire the pads over OSC (UDP) at this port");
    addToggle (*this, network, "From the network", true);
    network.setTooltip ("Listen on every network address, not only on this computer: anyone on the network can fire the pads");
    port.setInputRestrictions (5, "0123456789");
    port.setJustification (juce::Justification::centred);
    port.setTooltip ("The UDP port; the next free one is taken when it is in use");
    addAndMakeVisible (port);
    for (auto* button : { &osc, &network })
        button->onClick = [this] { applyOsc(); };
    // Enter takes the port, Esc forgets what was typed; both hand the keys back to the window.
    port.onReturnKey = [this]
    {
        applyOsc();
        giveKeysToWindow (port);
    };
    port.onEscapeKey = [this]
    {
        port.setText (juce::String (proc.oscSettings().port), false);
        giveKeysToWindow (port);
    };
    port.onFocusLost = [this] { applyOsc(); };
    const auto settings = proc.oscSettings();
    osc.setToggleState (settings.on, juce::dontSendNotification);
    network.setToggleState (settings.fromNetwork, juce::dontSendNotification);
    port.setText (juce::String (settings.port), false);
    showOsc();

    // A click leaves the keys with the window, not with a switch.
    for (auto* button : { &keys, &learn, &forget, &osc, &network })
        button->setWantsKeyboardFocus (false);
}

void ShowInputs::applyOsc()
{
    auto settings = proc.oscSettings();
    settings.on = osc.getToggleState();
    settings.fromNetwork = network.getToggleState();
    const auto typed = port.getText().getIntValue();
    settings.port = typed >= 1 && typed <= 65535 ? typed : settings.port;
    proc.setOscSettings (settings);
    showOsc();
}

void ShowInputs::showOsc()
{
    const auto settings = proc.oscSettings();
    if (osc.getToggleState() != settings.on)
        osc.setToggleState (settings.on, juce::dontSendNotification);
    if (network.getToggleState() != settings.fromNetwork)
        network.setToggleState (settings.fromNetwork, juce::dontSendNotification);
    if (! port.hasKeyboardFocus (true) && port.getText() != juce::String (settings.port))
        port.setText (juce::String (settings.port), false);
    const auto text = settings.on ? proc.oscStatus().text : juce::String();
    if (oscStatus.getText() != text)
        oscStatus.setText (text, juce::dontSendNotification);
    oscStatus.setVisible (settings.on);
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
    showOsc();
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
    keys.setBounds (10, 4, getWidth() - 20, 26);
    learn.setBounds (10, 36, getWidth() - 20, 26);
    status.setBounds (0, 64, getWidth(), 30);
    forget.setBounds (40, 96, getWidth() - 80, 22);
    osc.setBounds (10, 126, 70, 26);
    port.setBounds (86, 126, getWidth() - 96, 26);
    network.setBounds (10, 158, getWidth() - 20, 22);
    oscStatus.setBounds (0, 182, getWidth(), 30);
}
} // namespace qn
