#include "editor/ShowInputs.h"

#include <algorithm>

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
        case midiTarget::nextPage: return "Next page";
        case midiTarget::previousPage: return "Previous page";
        default:
            if (target >= midiTarget::firstPage)
                return "Page " + juce::String (target - midiTarget::firstPage + 1);
            return "Pad " + juce::String (target + 1);
    }
}
} // namespace

ShowInputs::ShowInputs (PadsProcessor& p) : proc (p)
{
    addToggle (*this, keys, "KEYS", false);
    keys.setTooltip ("Keys 1-4, Q-R, A-F and Z-V fire the pads as they lie; Esc fades all, Shift+Esc stops all; "
                    "F1-F8 and Page Up/Down turn the pages");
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
        choose (picked, true);
    };
    addChildComponent (forget);
    learnAgain.setButtonText ("Learn again");
    learnAgain.setTooltip ("The next MIDI control pressed replaces this binding");
    learnAgain.onClick = [this] { choose (picked, true); };
    addChildComponent (learnAgain);

    bindings.setRowHeight (16);
    bindings.setColour (juce::ListBox::backgroundColourId, kPanel);
    bindings.setOutlineThickness (1);
    bindings.setColour (juce::ListBox::outlineColourId, kCream.withAlpha (0.25f));
    bindings.setTooltip ("Every MIDI binding; click one to see it, forget it or learn it again");
    addChildComponent (bindings);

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
        port.setText (juce::String (proc.osc().settings().port), false);
        giveKeysToWindow (port);
    };
    port.onFocusLost = [this] { applyOsc(); };
    const auto settings = proc.osc().settings();
    osc.setToggleState (settings.on, juce::dontSendNotification);
    network.setToggleState (settings.fromNetwork, juce::dontSendNotification);
    port.setText (juce::String (settings.port), false);
    showOsc();

    // A click leaves the keys with the window, not with a switch.
    for (auto* button : { &keys, &learn, &forget, &learnAgain, &osc, &network })
        button->setWantsKeyboardFocus (false);
    bindings.setWantsKeyboardFocus (false);
}

void ShowInputs::applyOsc()
{
    auto settings = proc.osc().settings();
    settings.on = osc.getToggleState();
    settings.fromNetwork = network.getToggleState();
    const auto typed = port.getText().getIntValue();
    settings.port = typed >= 1 && typed <= 65535 ? typed : settings.port;
    proc.osc().setSettings (settings);
    showOsc();
}

void ShowInputs::showOsc()
{
    const auto settings = proc.osc().settings();
    if (osc.getToggleState() != settings.on)
        osc.setToggleState (settings.on, juce::dontSendNotification);
    if (network.getToggleState() != settings.fromNetwork)
        network.setToggleState (settings.fromNetwork, juce::dontSendNotification);
    if (! port.hasKeyboardFocus (true) && port.getText() != juce::String (settings.port))
        port.setText (juce::String (settings.port), false);
    const auto text = settings.on ? proc.osc().status().text : juce::String();
    if (oscStatus.getText() != text)
        oscStatus.setText (text, juce::dontSendNotification);
    oscStatus.setVisible (settings.on && ! isLearning());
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
    choose (target, false);
    return true;
}

void ShowInputs::choose (int target, bool arm)
{
    picked = target;
    const auto bound = target >= 0 && proc.midiBindings().boundTo (target).has_value();
    proc.midiBindings().learn (arm || ! bound ? target : -1);
    showLearning();
}

juce::StringArray ShowInputs::bindingRows() const
{
    juce::StringArray rows;
    for (const auto target : boundTargets)
        if (const auto bound = proc.midiBindings().boundTo (target))
            rows.add (targetName (target) + "  " + bound->describe());
    return rows;
}

void ShowInputs::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= (int) boundTargets.size())
        return;
    const auto target = boundTargets[(size_t) row];
    const auto bound = proc.midiBindings().boundTo (target);
    if (selected)
        g.fillAll (kBlue.withAlpha (0.5f));
    constexpr int nameWidth = 56;
    g.setFont (juce::Font (11.0f));
    g.setColour (kCream);
    g.drawText (targetName (target), 4, 0, nameWidth - 4, height, juce::Justification::centredLeft, true);
    g.setColour (kCream.withAlpha (0.8f));
    g.drawText (bound ? bound->describe() : juce::String(), nameWidth, 0, width - nameWidth - 4, height,
                juce::Justification::centredRight, true);
}

void ShowInputs::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) boundTargets.size())
        choose (boundTargets[(size_t) row], false);
}

void ShowInputs::tick()
{
    if (keys.getToggleState() != proc.keysPlayPads())
        keys.setToggleState (proc.keysPlayPads(), juce::dontSendNotification);
    // Refreshes the learning text only when a control has just been bound; the pick stays, so the
    // text then names the new binding.
    if (isLearning() && proc.midiBindings().settleLearnt())
        showLearning();
    showOsc();
}

void ShowInputs::showLearning()
{
    const auto learning = isLearning();
    const auto bound = picked >= 0 ? proc.midiBindings().boundTo (picked) : std::nullopt;
    const auto waiting = picked >= 0 && proc.midiBindings().learning() == picked;
    status.setVisible (learning);
    forget.setVisible (learning && bound.has_value());
    learnAgain.setVisible (learning && bound.has_value() && ! waiting);
    for (auto* c : std::initializer_list<juce::Component*> { &osc, &port, &network })
        c->setVisible (! learning);
    oscStatus.setVisible (! learning && osc.getToggleState());
    bindings.setVisible (learning);

    std::vector<int> targets;
    for (int target = 0; target < midiTarget::count; ++target)
        if (proc.midiBindings().boundTo (target).has_value())
            targets.push_back (target);
    if (targets != boundTargets)
    {
        boundTargets = std::move (targets);
        bindings.updateContent();
    }
    const auto row = std::find (boundTargets.begin(), boundTargets.end(), picked);
    if (row != boundTargets.end())
        bindings.selectRow ((int) (row - boundTargets.begin()), true, true);
    else
        bindings.deselectAllRows();
    bindings.repaint();

    if (picked < 0)
    {
        status.setText ("Click a pad or a button", juce::dontSendNotification);
        return;
    }
    status.setText (targetName (picked) + "\n"
                        + (waiting ? juce::String ("Press a MIDI control") : bound ? bound->describe() : juce::String ("Not bound")),
                    juce::dontSendNotification);
}

void ShowInputs::resized()
{
    keys.setBounds (10, 4, getWidth() - 20, 26);
    learn.setBounds (10, 36, getWidth() - 20, 26);
    status.setBounds (0, 64, getWidth(), 30);
    learnAgain.setBounds (10, 96, (getWidth() - 26) / 2, 22);
    forget.setBounds (getWidth() / 2 + 3, 96, (getWidth() - 26) / 2, 22);
    bindings.setBounds (10, 124, getWidth() - 20, getHeight() - 126);
    osc.setBounds (10, 126, 70, 26);
    port.setBounds (86, 126, getWidth() - 96, 26);
    network.setBounds (10, 158, getWidth() - 20, 22);
    oscStatus.setBounds (0, 182, getWidth(), 30);
}
} // namespace qn
