#include "editor/ScaledEditor.h"

#include "editor/Palette.h"
#include "engine/state/LeadingInt.h"
#include "engine/state/SettingsFolder.h"

namespace qn
{
juce::File uiScaleFile()
{
    return settingsFolder().getChildFile ("window-size.txt");
}

float scaleFromText (const juce::String& text)
{
    switch (leadingInt (text.trim()))
    {
        case 85: return 0.85f;
        case 75: return 0.75f;
        default: return 1.0f;
    }
}

ScaledEditor::ScaledEditor (juce::AudioProcessor& owner, std::unique_ptr<juce::Component> content)
    : juce::AudioProcessorEditor (owner), inner (std::move (content))
{
    addAndMakeVisible (*inner);

    scaleButton.setColour (juce::TextButton::buttonColourId, kPanel);
    scaleButton.setColour (juce::TextButton::textColourOffId, kCream.withAlpha ((juce::uint8) 0xb2));
    scaleButton.setTooltip ("Window size");
    scaleButton.onClick = [this] { stepScale(); };
    addAndMakeVisible (scaleButton);

    // A missing or unreadable file reads as empty: 100 %.
    scale = scaleFromText (uiScaleFile().loadFileAsString());
    apply();
}

ScaledEditor::~ScaledEditor() = default;

void ScaledEditor::apply()
{
    applying = true;
    inner->setTopLeftPosition (0, 0);
    inner->setTransform (juce::AffineTransform::scale (scale).translated (0.0f, (float) headerHeight));

    const auto text = juce::String (juce::roundToInt (scale * 100.0f)) + "%";
    if (scaleButton.getButtonText() != text)
        scaleButton.setButtonText (text);

    setBounds (getX(), getY(), juce::roundToInt ((float) inner->getWidth() * scale),
               juce::roundToInt ((float) inner->getHeight() * scale) + headerHeight);
    scaleButton.toFront (false);
    applying = false;
}

void ScaledEditor::stepScale()
{
    scale = scale > 0.9f ? 0.85f : (scale > 0.8f ? 0.75f : 1.0f);
    const auto file = uiScaleFile();
    // A file that cannot be written leaves the new scale for this window only.
    if (file.getParentDirectory().createDirectory())
        file.replaceWithText (juce::String (juce::roundToInt (scale * 100.0f)));
    apply();
}

void ScaledEditor::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    g.setColour (kCream.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (0, headerHeight - 1, getWidth(), 1);
}

void ScaledEditor::resized()
{
    scaleButton.setBounds (getWidth() - 50, 4, 44, 18);
}

void ScaledEditor::childBoundsChanged (juce::Component* child)
{
    if (child == inner.get() && ! applying)
        apply();
}
} // namespace qn
