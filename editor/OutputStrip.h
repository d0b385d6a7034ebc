#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The strip along the window's bottom: the outputs (Delay, Fine, Main Out, Speaker, their mutes,
// which show the levels), Fade Out, MEASURE with its status line, and the automixer trigger
// (its switch, its group and the dot that lights while this player holds its slot).
// Message thread.
class OutputStrip : public juce::Component
{
public:
    // Its place in the window; the children's places below are the window's, less this origin.
    static juce::Rectangle<int> area() { return { 198, 598, 776, 144 }; }

    explicit OutputStrip (PadsProcessor& p);

    // Asks the window to redraw an area given in the window's coordinates.
    std::function<void (juce::Rectangle<int>)> repaintInWindow;

    // The mutes' texts and the knobs' dimming, the measurement's status, the trigger dot.
    void tick();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& measureNote() const { return note; }
    juce::TextButton& measureButton() { return measure; }
    juce::Label& measureLabel() { return measureStatus; }
    juce::TextButton& mainMuteButton() { return mainMute; }
    juce::TextButton& speakerMuteButton() { return speakerMute; }
    juce::TextButton& duckButton() { return duck; }
    juce::ComboBox& groupBox() { return group; }
    juce::Slider& mainSlider() { return main; }
    juce::Slider& speakerSlider() { return speaker; }

private:
    void measureClicked();
    void muteText();

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    PadsProcessor& proc;
    juce::Slider delay, fine, main, speaker, fade;
    juce::Label delayLabel, fineLabel, mainLabel, speakerLabel, fadeLabel, groupLabel;
    juce::TextButton measure;
    juce::Label measureStatus;
    juce::String note;
    // How many of the player's results the note has shown: a new one replaces it.
    int shownResults = 0;
    juce::TextButton mainMute, speakerMute, duck;
    juce::ComboBox group;
    std::unique_ptr<SliderAttachment> delayAttachment, fineAttachment, mainAttachment, speakerAttachment, fadeAttachment;
    std::unique_ptr<ButtonAttachment> mainMuteAttachment, speakerMuteAttachment, duckAttachment;
    std::unique_ptr<ComboBoxAttachment> groupAttachment;
    bool shownTrigger = false;

    JUCE_DECLARE_NON_COPYABLE (OutputStrip)
};
} // namespace qn
