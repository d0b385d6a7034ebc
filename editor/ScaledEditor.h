#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/WineRepaints.h"

#include <functional>
#include <memory>

struct FrameProbe;

namespace qn
{
// The remembered window scale: "window-size.txt" in the user's application data.
juce::File uiScaleFile();

// The scale a stored percentage stands for: 85 and 75 are kept, anything else is 100 %.
float scaleFromText (const juce::String& text);

// The window the host shows, and the only editor the host knows: a 26 px header with a scale
// button over the content, which keeps its own coordinates and is drawn at 100 %, 85 % or
// 75 %. The content is a plain component: the host's own scaling applies to this frame only.
class ScaledEditor : public juce::AudioProcessorEditor
{
public:
    ScaledEditor (juce::AudioProcessor& owner, std::unique_ptr<juce::Component> content);
    ~ScaledEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    // Lays the frame out for the current scale.
    void apply();

    // A line in the header with a button, for what the user must know of the window's
    // surroundings (the app's "No audio output"); an empty text takes it away.
    void showNotice (const juce::String& text, const juce::String& actionText, std::function<void()> action);

    static constexpr int headerHeight = 26;

private:
    friend struct ::FrameProbe;

    void stepScale();

    std::unique_ptr<juce::Component> inner;
    juce::TextButton scaleButton;
    juce::Label noticeLabel;
    juce::TextButton noticeButton;
    float scale = 1.0f;
    bool applying = false;
    WineRepaints wineRepaints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace qn
