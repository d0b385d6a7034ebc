#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The switches for what else plays the show, in the column above the logo: "KEYS" (the
// computer's keys fire the pads), "LEARN" (MIDI learn) and "OSC" with its port and its
// opening to the network. While LEARN is on, a click on a pad, FADE ALL, STOP ALL or MEASURE
// picks it instead of acting: an unbound one takes the next MIDI control pressed; a bound one
// shows its control first, and takes a new one only after "Learn again", so that a look never
// rebinds it; "Forget" unbinds it. The OSC switches then give their place to the list of every
// binding, whose rows pick what they name. Message thread.
class ShowInputs : public juce::Component,
                   private juce::ListBoxModel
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
    juce::TextButton& learnAgainButton() { return learnAgain; }
    juce::ListBox& bindingsList() { return bindings; }
    // The list's rows as they read ("Pad 3  CC 20 · ch 2").
    juce::StringArray bindingRows() const;
    juce::String learnText() const { return status.getText(); }
    juce::TextButton& oscButton() { return osc; }
    juce::TextButton& networkButton() { return network; }
    juce::TextEditor& portBox() { return port; }
    juce::String oscText() const { return oscStatus.getText(); }

private:
    void showLearning();
    // Picks `target` while learning; `arm` lets it take the next control even when bound.
    void choose (int target, bool arm);

    int getNumRows() override { return (int) boundTargets.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    // Hands the switches' and the port's state to the processor, and shows what came of it.
    void applyOsc();
    void showOsc();

    PadsProcessor& proc;
    juce::TextButton keys, learn, forget, learnAgain, osc, network;
    juce::ListBox bindings { "MIDI bindings", this };
    // The targets bound, in the list's order.
    std::vector<int> boundTargets;
    juce::Label status, oscStatus;
    juce::TextEditor port;
    // The target picked last while learning, or -1.
    int picked = -1;

    JUCE_DECLARE_NON_COPYABLE (ShowInputs)
};
} // namespace qn
