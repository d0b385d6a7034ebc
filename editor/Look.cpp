/*
 * Draws the windows' buttons, combo boxes and rotary knobs, and sets the default colours they
 * start from. The drawing methods keep nothing between calls: each works out its shapes from the
 * size, flags and position it is given, and paints from back to front, so the order of the fills
 * matters. Buttons and combo boxes look up colours by id, which lets a single control override
 * them, while knobs take theirs straight from the palette. styleKnob is separate and sets up a
 * slider and its caption, not their drawing.
 */
#include "editor/Look.h"

#include "editor/Palette.h"

#include <cmath>

namespace qn
{
namespace
{
// The cast picks the withAlpha that takes 0 to 255 and not the float one that takes 0 to 1; 0x80
// is about half.
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

// The nearest whole number, halves to even.
int roundHalfEven (float value)
{
    // Follows the current rounding mode, which by default takes 2.5 to 2 and 3.5 to 4.
    return (int) std::nearbyint (value);
}

// Angles are in radians, clockwise from twelve o'clock.
void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to,
                const juce::PathStrokeType& stroke)
{
    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
    g.strokePath (arc, stroke);
}
} // namespace

Look::Look()
{
   #if JUCE_LINUX || JUCE_BSD
    // Which sans-serif the framework takes depends on the fonts installed (a browser brings
    // Liberation Sans, which it prefers): the windows are drawn for DejaVu Sans, Debian's own,
    // and keep it wherever it is installed.
    static const bool pinned = []
    {
        // Runs once per process, when the first Look is made, because the result is kept in a
        // static. Without the font the framework's own choice stays.
        if (! juce::Font::findAllTypefaceNames().contains ("DejaVu Sans"))
            return false;
        // Set on the default look, since that is the one asked when a font's typeface is resolved.
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("DejaVu Sans");
        // Typefaces resolved before this point would otherwise stay in the cache.
        juce::Typeface::clearTypefaceCache();
        return true;
    }();
    juce::ignoreUnused (pinned);
   #endif

    setColour (juce::Slider::textBoxTextColourId, kCream);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, kCream);
    setColour (juce::ComboBox::backgroundColourId, kPanel);
    setColour (juce::ComboBox::textColourId, kCream);
    // drawButtonBackground takes its outline from this id too, so a change here also reaches the
    // buttons.
    setColour (juce::ComboBox::outlineColourId, withAlphaByte (kCyan, 0x80));
    setColour (juce::ComboBox::arrowColourId, kCyan);
    setColour (juce::PopupMenu::backgroundColourId, kPanel);
    setColour (juce::PopupMenu::textColourId, kCream);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (kCyan, 0x4c));
    setColour (juce::TextButton::buttonColourId, kPanel);
    setColour (juce::TextButton::buttonOnColourId, kCyan);
    setColour (juce::TextButton::textColourOffId, kCream);
    setColour (juce::TextButton::textColourOnId, kBg);
    setColour (juce::ComboBox::buttonColourId, kPanel);
}

Look::~Look() = default;

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The face is 1 narrower and 2 shorter than the button, which leaves room for the shadow one
    // pixel below it. A pressed face moves down half a pixel and has no shadow. An 80 by 26 button
    // gets a 79 by 24 face.
    const auto down = shouldDrawButtonAsDown;
    const auto rw = std::max ((float) button.getWidth() - 1.0f, 0.0f);
    const auto rh = std::max ((float) button.getHeight() - 2.0f, 0.0f);
    const juce::Rectangle<float> r (0.5f, down ? 1.0f : 0.5f, rw, rh);
    // Never more than half the height: a face 8 high gets corners of 4, one 24 high gets 6.
    const auto corner = std::min (rh * 0.5f, 6.0f);

    auto base = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    if (shouldDrawButtonAsHighlighted && ! down)
        base = base.brighter (0.08f);
    const auto toggled = button.getToggleState();

    if (! down)
    {
        g.setColour (withAlphaByte (juce::Colours::black, 0x61));
        g.fillRoundedRectangle (0.5f, 1.5f, rw, rh, corner);
    }

    const auto light = base.brighter (toggled ? 0.14f : 0.13f);
    const auto dark = base.darker (toggled ? 0.14f : 0.2f);
    // Light above dark makes the face look raised; pressing swaps the two so that it looks sunk.
    g.setGradientFill (juce::ColourGradient (down ? dark : light, 0.0f, r.getY(), down ? light : dark, 0.0f,
                                             r.getY() + rh, false));
    g.fillRoundedRectangle (r, corner);

    if (! down)
    {
        // The highlight is a full outline clipped to a strip at the top, 6 rows for a face 24
        // high. The saved state brings the clip back at the end of the block, or the outline below
        // would lose its lower part.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, 0, roundHalfEven (rw), roundHalfEven (std::max (corner, 2.0f)));
        g.setColour (withAlphaByte (juce::Colours::white, toggled ? 0x38 : 0x12));
        g.drawRoundedRectangle (1.1f, 1.1f, std::max (rw - 1.2f, 0.0f), std::max (rh - 1.2f, 0.0f), corner, 1.0f);
    }

    // A toggled button's face is its outline.
    if (! toggled)
    {
        g.setColour (button.findColour (juce::ComboBox::outlineColourId));
        g.drawRoundedRectangle (r, corner, 1.0f);
    }
}

void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The inset of 0.75 keeps the outline, 0.35 to each side of its path, inside the component.
    const juce::Rectangle<float> r (0.75f, 0.75f, std::max ((float) width - 1.5f, 0.0f),
                                    std::max ((float) height - 1.5f, 0.0f));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 5.0f, 0.7f);

    const auto w = (float) width;
    const auto middle = (float) height / 2.0f;
    juce::Path arrow;
    // The arrow is 8 wide and 4 high, centred 15 pixels from the right edge.
    arrow.startNewSubPath (w - 19.0f, middle - 2.0f);
    arrow.lineTo (w - 15.0f, middle + 2.0f);
    arrow.lineTo (w - 11.0f, middle - 2.0f);
    g.setColour (withAlphaByte (box.findColour (juce::ComboBox::arrowColourId), box.isEnabled() ? 0xe6 : 0x33));
    g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void Look::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const juce::Rectangle<float> area ((float) x + 6.0f, (float) y + 6.0f, std::max ((float) width - 12.0f, 0.0f),
                                       std::max ((float) height - 12.0f, 0.0f));
    // The knob stays round by using the shorter side. In a 64 by 64 space s is 52, which gives a
    // body radius of 15 and arcs at 23.
    const auto s = std::min (area.getWidth(), area.getHeight());
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    // A knob too small for its body draws the arcs only.
    const auto radius = std::max ((s - 22.0f) / 2.0f, 0.0f);

    // The added 8 also keeps the division below from dividing by zero when the body's radius is 0.
    const auto shadowRadius = radius + 8.0f;
    juce::ColourGradient shadow (withAlphaByte (juce::Colours::black, 0x99), cx, cy + 3.5f,
                                 juce::Colours::transparentBlack, cx, cy + 3.5f + shadowRadius, true);
    // Places the darker stop just inside the body's edge: for a radius of 15 it is 15 / 23 * 0.92,
    // about 0.6 of the way out.
    shadow.addColour ((radius / shadowRadius) * 0.92f, withAlphaByte (juce::Colours::black, 0x73));
    g.setGradientFill (shadow);
    g.fillEllipse (cx - shadowRadius, cy + 3.5f - shadowRadius, 2.0f * shadowRadius, 2.0f * shadowRadius);

    const juce::PathStrokeType arcStroke (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto arcRadius = s / 2.0f - 3.0f;
    g.setColour (kPanel.brighter (0.25f));
    strokeArc (g, cx, cy, arcRadius, rotaryStartAngle, rotaryEndAngle, arcStroke);
    // Position 0 gives the start angle and 1 the end angle. The value's arc is laid over the full
    // track, and the pointer below turns by the same angle.
    const auto valueAngle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    g.setColour (kCyan);
    strokeArc (g, cx, cy, arcRadius, rotaryStartAngle, valueAngle, arcStroke);

    // True once the shorter side is 34 or less, as 34 - 12 leaves an s of 22 and nothing for the
    // body.
    if (radius <= 0.0f)
        return;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a546c), cx, cy - radius, juce::Colour (0xff07090d), cx,
                                             cy + radius, false));
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);

    // The rim around the cap is 0.11 of the radius but at least 2: a radius of 15 gives a margin
    // of 2 and a cap of 13.
    const auto margin = std::max (0.11f * radius, 2.0f);
    const auto cap = std::max (2.0f * radius - 2.0f * margin, 0.0f) / 2.0f;
    // The gradient's centre sits up and to the left of the cap's, so the light seems to come from
    // there.
    juce::ColourGradient capFill (juce::Colour (0xff353d52), cx - 0.4f * cap, cy - 0.55f * cap,
                                  juce::Colour (0xff10131c), cx + 0.5f * cap, cy + 1.05f * cap, true);
    capFill.addColour (0.55, juce::Colour (0xff1c2130));
    g.setGradientFill (capFill);
    g.fillEllipse (cx - radius + margin, cy - radius + margin, 2.0f * cap, 2.0f * cap);

    const juce::PathStrokeType rimStroke (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.setColour (withAlphaByte (juce::Colours::white, 0x29));
    // A light arc spans the top, 1.25 radians to each side, and a dark one the bottom, 1.1 to each
    // side of pi.
    strokeArc (g, cx, cy, cap - 0.8f, -1.25f, 1.25f, rimStroke);
    g.setColour (withAlphaByte (juce::Colours::black, 0x59));
    strokeArc (g, cx, cy, cap - 0.8f, juce::MathConstants<float>::pi - 1.1f, juce::MathConstants<float>::pi + 1.1f,
               rimStroke);

    const auto length = cap - 3.0f;
    const auto pointer = cap / 2.0f;
    // The pointer is built upright around the origin, so it has to be turned first and moved to
    // the knob's centre after; the other way round it would swing about the component's corner.
    const auto turn = juce::AffineTransform::rotation (valueAngle).translated (cx, cy);
    juce::Path pointerShadow;
    // One pixel longer at each end than the bar and 1.1 wider at each side: for a cap of 13 it
    // runs from -11 to -2.5, the bar from -10 to -3.5.
    pointerShadow.addRoundedRectangle (-2.6f, -1.0f - length, 5.2f, pointer + 2.0f, 2.6f);
    g.setColour (withAlphaByte (juce::Colours::black, 0x73));
    g.fillPath (pointerShadow, turn);
    juce::Path bar;
    bar.addRoundedRectangle (-1.5f, -length, 3.0f, pointer, 1.5f);
    g.setColour (kCream);
    g.fillPath (bar, turn);
}
// Sets style, text and font only; showing and placing both components is left to the caller. The
// false below keeps the value box editable.
void styleKnob (juce::Slider& slider, juce::Label& label, const juce::String& caption, int valueBoxWidth,
                int valueBoxHeight, float captionHeight)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, valueBoxWidth, valueBoxHeight);
    label.setText (caption, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (captionHeight));
}
} // namespace qn
