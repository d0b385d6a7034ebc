#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/Look.h"
#include "editor/Palette.h"

namespace
{
using qn::test::colourDistance;

// A button of the given size drawn alone by the Look onto a transparent image.
juce::Image drawButton (int width, int height, bool enabled, bool down, bool toggled, juce::Colour face)
{
    qn::Look look;
    juce::TextButton button;
    button.setLookAndFeel (&look);
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::buttonOnColourId, face);
    button.setSize (width, height);
    button.setEnabled (enabled);
    button.setToggleState (toggled, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, face, false, down);
    button.setLookAndFeel (nullptr);
    return image;
}

TEST (Look, ColourTableOfTheControls)
{
    const qn::Look look;
    const std::pair<int, juce::Colour> table[] = {
        { juce::Slider::textBoxTextColourId, qn::kCream },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Label::textColourId, qn::kCream },
        { juce::ComboBox::backgroundColourId, qn::kPanel },
        { juce::ComboBox::textColourId, qn::kCream },
        { juce::ComboBox::outlineColourId, juce::Colour (0x8019f0d8) },
        { juce::ComboBox::arrowColourId, qn::kCyan },
        { juce::PopupMenu::backgroundColourId, qn::kPanel },
        { juce::PopupMenu::textColourId, qn::kCream },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0x4c19f0d8) },
        { juce::TextButton::buttonColourId, qn::kPanel },
        { juce::TextButton::buttonOnColourId, qn::kCyan },
        { juce::TextButton::textColourOffId, qn::kCream },
        { juce::TextButton::textColourOnId, qn::kBg },
        { juce::ComboBox::buttonColourId, qn::kPanel },
    };
    for (const auto& [id, colour] : table)
        EXPECT_EQ (look.findColour (id).getARGB(), colour.getARGB()) << std::hex << id;
}

TEST (Look, DisabledButtonIsDrawnAtHalfAlpha)
{
    // Down and toggled: no shadow or outline under or around the face.
    const auto face = juce::Colour (0xff406080);
    const auto enabled = drawButton (60, 24, true, true, true, face);
    const auto disabled = drawButton (60, 24, false, true, true, face);
    EXPECT_EQ (enabled.getPixelAt (30, 12).getAlpha(), 255);
    EXPECT_NEAR (disabled.getPixelAt (30, 12).getAlpha(), 128, 2);
}

TEST (Look, PressedButtonSinksHalfAPixelAndLosesItsShadow)
{
    // Toggled, so that no outline blurs the body's edges.
    const auto face = juce::Colour (0xff406080);
    const auto up = drawButton (60, 20, true, false, true, face);
    const auto down = drawButton (60, 20, true, true, true, face);
    // Up: the body starts half-way into the top row and the shadow reaches the bottom row.
    EXPECT_GT (up.getPixelAt (30, 0).getAlpha(), 100);
    EXPECT_GT (up.getPixelAt (30, 19).getAlpha(), 0);
    // Down: the body starts at the second row, and nothing is drawn below it.
    EXPECT_EQ (down.getPixelAt (30, 0).getAlpha(), 0);
    EXPECT_EQ (down.getPixelAt (30, 19).getAlpha(), 0);
    // The gradient turns over: light at the top when up, at the bottom when down.
    EXPECT_GT (up.getPixelAt (30, 3).getBrightness(), up.getPixelAt (30, 16).getBrightness());
    EXPECT_LT (down.getPixelAt (30, 3).getBrightness(), down.getPixelAt (30, 16).getBrightness());
}

TEST (Look, ToggledButtonHasNoOutline)
{
    // A grey face: the cyan outline shows as green over red at the left edge.
    const auto face = juce::Colour (0xff404040);
    const auto off = drawButton (60, 24, true, false, false, face).getPixelAt (0, 12);
    const auto on = drawButton (60, 24, true, false, true, face).getPixelAt (0, 12);
    EXPECT_GT (off.getGreen() - off.getRed(), 20);
    EXPECT_LE (std::abs (on.getGreen() - on.getRed()), 2);
}

TEST (Look, ButtonCornerIsHalfTheBodyUpToSix)
{
    struct Case
    {
        int height;
        float corner;
    };
    const Case cases[] = { { 12, 5.0f }, { 14, 6.0f }, { 30, 6.0f } };
    for (const auto& c : cases)
    {
        // Down and toggled: the body alone, with no shadow, highlight or outline.
        const auto face = juce::Colour (0xff406080);
        const auto button = drawButton (40, c.height, true, true, true, face);
        const auto reference = [&] (float corner)
        {
            juce::Image image (juce::Image::ARGB, 40, c.height, true);
            juce::Graphics g (image);
            g.setColour (face);
            g.fillRoundedRectangle (0.5f, 1.0f, 39.0f, (float) c.height - 2.0f, corner);
            return image;
        };
        const auto cornerAlphaDiffers = [&] (const juce::Image& other)
        {
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 7; ++x)
                    if (std::abs (button.getPixelAt (x, y).getAlpha() - other.getPixelAt (x, y).getAlpha()) > 3)
                        return true;
            return false;
        };
        EXPECT_FALSE (cornerAlphaDiffers (reference (c.corner))) << c.height;
        EXPECT_TRUE (cornerAlphaDiffers (reference (c.corner + 1.0f))) << c.height;
        EXPECT_TRUE (cornerAlphaDiffers (reference (c.corner - 1.0f))) << c.height;
    }
}

TEST (Look, ComboArrowIsDimmedWhenDisabled)
{
    for (const auto& [enabled, alpha] : { std::pair { true, 0xe6 }, std::pair { false, 0x33 } })
    {
        qn::Look look;
        juce::ComboBox box;
        box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
        box.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 60, 24, true);
        juce::Graphics g (image);
        look.drawComboBox (g, 60, 24, false, 0, 0, 0, 0, box);
        // The chevron's left stroke runs through the centre of this pixel.
        EXPECT_NEAR (image.getPixelAt (60 - 17, 12).getAlpha(), alpha, 3) << enabled;
        EXPECT_EQ (image.getPixelAt (30, 12).getAlpha(), 0);
    }
}

TEST (Look, KnobValueArcRunsFromStartToValue)
{
    const auto arcColourAtTop = [] (float position)
    {
        qn::Look look;
        juce::Slider slider;
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 100, 100, position, -2.4f, 2.4f, slider);
        // The arc's radius is 88 / 2 - 3 = 41 around (50, 50): twelve o'clock is (50, 9).
        return image.getPixelAt (50, 9);
    };
    const auto track = qn::kPanel.brighter (0.25f);
    EXPECT_LE (colourDistance (arcColourAtTop (0.0f), track), 2);
    EXPECT_LE (colourDistance (arcColourAtTop (0.4f), track), 2);
    EXPECT_LE (colourDistance (arcColourAtTop (1.0f), qn::kCyan), 2);
    EXPECT_LE (colourDistance (arcColourAtTop (0.6f), qn::kCyan), 2);
}
} // namespace
