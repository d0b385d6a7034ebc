#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qn
{
// The "Loudness" target every pad is brought to (Off, or a level in LUFS), under the logo.
// Message thread.
class LoudnessTarget : public juce::Component
{
public:
    // Where it lies in the window.
    static juce::Rectangle<int> area() { return { 14, 616, 170, 52 }; }

    explicit LoudnessTarget (juce::AudioProcessorValueTreeState& state);

    void resized() override;

    juce::ComboBox& box() { return choice; }

private:
    juce::Label caption;
    juce::ComboBox choice;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (LoudnessTarget)
};
} // namespace qn
