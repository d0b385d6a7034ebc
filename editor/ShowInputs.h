#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The switches for what else plays the show, in the column above the logo: "KEYS" (the
// computer's keys fire the pads), "LEARN" (MIDI learn) and "OSC" with its port and its
// opening to the network. While LEARN is on, a click on a pad, FADE ALL, STOP ALL or MEASURE
// picks it instead of acting, the next MIDI control pressed is bound to it, and "Forget"
// unbinds it. Message thread.
class ShowInputs : public juce::Component
{
public:
    // Where it lies in the window.
    static juce::Rectangle<int> area() { return { 14, 48, 170, 212 }; }

    explicit ShowInputs (PadsProcessor& p);
    ~ShowInputs() override;

    // While LEARN is on: picks `target` (a pad, or one of midiTarget's) and returns true;
    // false when LEARN is off and the click is to act as usual.
    bool pick (int target);
    bool isLearning() const { return learn.getToggleState(); }

    // Follows a change the processor made (a session restored) and what the MIDI learning
    // heard.
    void tick();
    void resized() override;

    juce::TextButton& keysButton() { return keys; }
    juce::TextButton& learnButton() { return learn; }
    juce::TextButton& forgetButton() { return forget; }
    juce::String learnText() const { return status.getText(); }
    juce::TextButton& oscButton() { return osc; }
    juce::TextButton& networkButton() { return network; }
    juce::TextEditor& portBox() { return port; }
    juce::String oscText() const { return oscStatus.getText(); }

private:
    void showLearning();
    // Hands the switches' and the port's state to the processor, and shows what came of it.
    void applyOsc();
    void showOsc();

    PadsProcessor& proc;
    juce::TextButton keys, learn, forget, osc, network;
    juce::Label status, oscStatus;
    juce::TextEditor port;
    // The target picked last while learning, or -1.
    int picked = -1;

    JUCE_DECLARE_NON_COPYABLE (ShowInputs)
};
} // namespace qn
