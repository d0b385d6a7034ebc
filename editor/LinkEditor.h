#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "editor/Look.h"
#include "editor/WindowTick.h"
#include "plugin/link/LinkProcessor.h"

struct LinkEditorProbe;

namespace qn
{
// The Link window, 420 x 250: what the listener does, the input level, and the duck controls
// with a light that shows when the channel is ducked. Message thread.
class LinkEditor : public juce::AudioProcessorEditor
{
public:
    explicit LinkEditor (LinkProcessor& p);
    ~LinkEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentHierarchyChanged() override;

    static constexpr int width = 420;
    static constexpr int height = 250;

private:
    friend struct ::LinkEditorProbe;

    // Each tick: the status lines, the meter and the light, each repainted only when what it
    // shows has changed.
    void tick();
    void setupKnob (juce::Slider& slider, juce::Label& label, const juce::String& caption);

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    LinkProcessor& proc;
    qn::Look look;
    juce::Label statusLabel, playerLabel;
    juce::TextButton duckButton;
    juce::ComboBox groupBox;
    juce::Slider depthSlider, attackSlider, releaseSlider;
    juce::Label depthLabel, attackLabel, releaseLabel;
    std::unique_ptr<ButtonAttachment> duckAttachment;
    std::unique_ptr<ComboBoxAttachment> groupAttachment;
    std::unique_ptr<SliderAttachment> depthAttachment, attackAttachment, releaseAttachment;

    // The meter shows the input's peak, falling back slowly.
    float meterDb = -100.0f;
    int meterWidth = 0;
    bool lightOn = false;
    WindowTick ticker { *this, [this] { tick(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkEditor)
};
} // namespace qn
