#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "plugin/link/LinkProcessor.h"

namespace qn
{
// Link's listening panel: what the listener does, the player's delay in force and the input
// meter, which falls back slowly from a peak. Message thread.
class ListenerView : public juce::Component
{
public:
    // Its place in Link's window.
    static juce::Rectangle<int> area() { return { 10, 48, 400, 96 }; }

    explicit ListenerView (LinkProcessor& p);

    // The status lines and the meter, the meter repainted only when its width changed.
    void tick();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::String status() const { return statusLabel.getText(); }
    juce::String player() const { return playerLabel.getText(); }

private:
    LinkProcessor& proc;
    juce::Label statusLabel, playerLabel;
    float meterDb = -100.0f;
    int meterWidth = 0;

    JUCE_DECLARE_NON_COPYABLE (ListenerView)
};

// Link's duck controls: DUCK, the group it follows, Depth, Attack and Release, and a light that
// shows when the channel is ducked. Message thread.
class DuckView : public juce::Component
{
public:
    // Its place in Link's window.
    static juce::Rectangle<int> area() { return { 10, 146, 400, 96 }; }

    explicit DuckView (LinkProcessor& p);

    // The light, repainted only when it changed.
    void tick();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& duckButton() { return duck; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    LinkProcessor& proc;
    juce::TextButton duck;
    juce::ComboBox group;
    juce::Slider depth, attack, release;
    juce::Label depthLabel, attackLabel, releaseLabel;
    std::unique_ptr<ButtonAttachment> duckAttachment;
    std::unique_ptr<ComboBoxAttachment> groupAttachment;
    std::unique_ptr<SliderAttachment> depthAttachment, attackAttachment, releaseAttachment;
    bool lightOn = false;

    JUCE_DECLARE_NON_COPYABLE (DuckView)
};
} // namespace qn
