/*
 * Frames a content component under a fixed header and draws it at a stored scale. The constructor
 * reads the percentage from the settings file, and the header's button steps it and writes it
 * back. Both end in apply(), which transforms the content and then sizes the frame from the
 * content's unscaled size. When the content changes its own bounds, childBoundsChanged() runs
 * apply() again, so size flows from the content outwards to the frame.
 */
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

    noticeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff9f43));
    noticeLabel.setFont (juce::Font (13.0f));
    noticeButton.setColour (juce::TextButton::buttonColourId, kPanel);
    addChildComponent (noticeLabel);
    addChildComponent (noticeButton);

    // A missing or unreadable file reads as empty: 100 %.
    scale = scaleFromText (uiScaleFile().loadFileAsString());
    apply();
}

ScaledEditor::~ScaledEditor() = default;

void ScaledEditor::apply()
{
    // Placing and transforming the content makes JUCE call childBoundsChanged() on this frame;
    // without the flag that would start apply() again from inside itself.
    applying = true;
    inner->setTopLeftPosition (0, 0);
    // Scaling comes first and the shift second, so the header's 26 px are not scaled with the
    // content.
    inner->setTransform (juce::AffineTransform::scale (scale).translated (0.0f, (float) headerHeight));

    const auto text = juce::String (juce::roundToInt (scale * 100.0f)) + "%";
    if (scaleButton.getButtonText() != text)
        scaleButton.setButtonText (text);

    // A content of 1000 by 600 at 0.85 gives a frame of 850 by 510 + 26 = 536.
    setBounds (getX(), getY(), juce::roundToInt ((float) inner->getWidth() * scale),
               juce::roundToInt ((float) inner->getHeight() * scale) + headerHeight);
    scaleButton.toFront (false);
    noticeLabel.toFront (false);
    noticeButton.toFront (false);
    applying = false;
}

void ScaledEditor::stepScale()
{
    // The limits lie between the steps, so no exact float comparison is needed: 1.0 goes to 0.85,
    // 0.85 to 0.75, and 0.75 back to 1.0.
    scale = scale > 0.9f ? 0.85f : (scale > 0.8f ? 0.75f : 1.0f);
    const auto file = uiScaleFile();
    // A file that cannot be written leaves the new scale for this window only.
    if (file.getParentDirectory().createDirectory())
        file.replaceWithText (juce::String (juce::roundToInt (scale * 100.0f)));
    apply();
}

void ScaledEditor::showNotice (const juce::String& text, const juce::String& actionText, std::function<void()> action)
{
    noticeLabel.setText (text, juce::dontSendNotification);
    noticeButton.setButtonText (actionText);
    noticeButton.onClick = std::move (action);
    noticeLabel.setVisible (text.isNotEmpty());
    noticeButton.setVisible (text.isNotEmpty() && actionText.isNotEmpty());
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
    noticeButton.setBounds (getWidth() - 50 - 8 - 120, 4, 120, 18);
    noticeLabel.setBounds (6, 0, noticeButton.getX() - 12, headerHeight - 1);
}

void ScaledEditor::childBoundsChanged (juce::Component* child)
{
    if (child == inner.get() && ! applying)
        apply();
}
} // namespace qn
