#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The panel on the window's right: the selected pad's number and name, its Gain, Keep playing,
// Loop and No trigger, Load..., Clear and Cue..., and its loudness line; then Fade All Time, FADE ALL
// and STOP ALL.
// Message thread.
class PadPanel : public juce::Component
{
public:
    explicit PadPanel (PadsProcessor& p);

    // Binds the per-pad controls to `pad`.
    void select (int pad);
    int selected() const { return pad; }

    // Told when Load..., Clear or Cue... is clicked.
    std::function<void()> onLoad, onClear, onCue;
    // Asks the window to redraw an area given in the window's coordinates.
    std::function<void (juce::Rectangle<int>)> repaintInWindow;

    // Redraws the panel when the selected pad's name or loudness line changed since the last tick.
    void tick();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& gainSlider() { return gain; }
    juce::TextButton& keepButton() { return keep; }
    juce::TextButton& loopButton() { return loop; }
    juce::TextButton& notrigButton() { return noTrigger; }
    juce::TextButton& loadButton() { return load; }
    juce::TextButton& clearButton() { return clear; }
    juce::TextButton& cueButton() { return cue; }
    juce::TextButton& fadeAllButton() { return fadeAll; }
    juce::TextButton& stopAllButton() { return stopAll; }

    // Where the loudness line is drawn, in the panel's coordinates.
    static juce::Rectangle<int> loudnessArea() { return { 12, 322, 178, 20 }; }

private:
    // What the panel shows of the selected pad: its name and, for a loaded pad, its loudness.
    std::pair<juce::String, juce::String> texts() const;

    void changeUnhosted();
    void showUnhosted();

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    PadsProcessor& proc;
    int pad = 0;
    juce::Slider gain, fadeAllTime;
    juce::Label gainLabel, fadeAllTimeLabel;
    juce::TextButton keep, loop, noTrigger, load, clear, cue, fadeAll, stopAll;
    std::unique_ptr<SliderAttachment> gainAttachment, fadeAllTimeAttachment;
    std::unique_ptr<ButtonAttachment> keepAttachment, loopAttachment, noTriggerAttachment;
    // True while the controls are set to a pad's values, not changed by the user.
    bool showingUnhosted = false;
    // What the last tick found.
    juce::String shownName, shownLoudness;
    int shownPad = -1;

    JUCE_DECLARE_NON_COPYABLE (PadPanel)
};
} // namespace qn
