/*
 * Shows what Link's processor is doing and lets the user set its ducking. Each view's tick() polls
 * the processor, compares the result with what was last drawn and asks for a repaint of a small
 * area only on a change; paint() then draws from the kept members, not from the processor. The
 * duck controls are not polled, since attachments tie them to the parameters. Places are written
 * in the window's coordinates and shifted by the view's own area().
 */
#include "editor/LinkViews.h"

#include "editor/Look.h"
#include "editor/LinkStatus.h"
#include "editor/Palette.h"
#include "editor/WindowTick.h"
#include "engine/ParameterIds.h"

namespace qn
{
namespace
{
// Places in the window's coordinates, for the parts that stand in the window's own places.
const juce::Rectangle<int> meterInWindow { 72, 126, 332, 10 };
const juce::Rectangle<int> lightInWindow { 112, 206, 12, 12 };
constexpr float meterFloorDb = -60.0f;
// How fast the meter falls back from a peak: 45 dB a second, at twenty ticks a second.
constexpr float meterFallDb = 45.0f * (float) WindowTick::tickMs / 1000.0f;

int meterWidthFor (float db)
{
    // The floor maps to 0 and 0 dB to the full width, with anything outside held at the ends: -30
    // dB gives half of 332, so 166 pixels.
    const auto fraction = juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / -meterFloorDb);
    return juce::roundToInt (fraction * (float) meterInWindow.getWidth());
}

juce::Rectangle<int> meterArea()
{
    // A view paints from its own top left corner, so the area's origin (10, 48) comes off and the
    // meter lands at (62, 78).
    return meterInWindow - ListenerView::area().getPosition();
}

juce::Rectangle<int> lightArea()
{
    return lightInWindow - DuckView::area().getPosition();
}
} // namespace

ListenerView::ListenerView (LinkProcessor& p) : proc (p)
{
    for (auto* label : { &statusLabel, &playerLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }
    statusLabel.setFont (juce::Font (14.0f));
    statusLabel.setColour (juce::Label::textColourId, kCream);
    playerLabel.setFont (juce::Font (12.0f));
    playerLabel.setColour (juce::Label::textColourId, kCream.withAlpha ((juce::uint8) 0xb2));
}

void ListenerView::resized()
{
    const auto origin = area().getPosition();
    statusLabel.setBounds (juce::Rectangle<int> (16, 52, 388, 22) - origin);
    playerLabel.setBounds (juce::Rectangle<int> (16, 76, 388, 20) - origin);
}

void ListenerView::paint (juce::Graphics& g)
{
    g.setColour (kPanel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    g.setColour (kCream.withAlpha ((juce::uint8) 0xb2));
    g.setFont (juce::Font (11.0f));
    const auto meter = meterArea();
    // The caption is 16 high and starts 3 above the 10 high meter, so both share one centre line.
    g.drawText ("INPUT", 6, meter.getY() - 3, 50, 16, juce::Justification::centredLeft, true);
    g.setColour (kBg);
    g.fillRect (meter);
    // The bar turns orange above -3 dB, which is 0.95 of the width or about 315 pixels.
    g.setColour (meterDb > -3.0f ? juce::Colours::orange : kCyan);
    g.fillRect (meter.withWidth (meterWidth));
}

void ListenerView::tick()
{
    const auto& listener = proc.listener();
    // Setting a label to what it shows already repaints nothing.
    statusLabel.setText (listenerStatusText (listener.state(), listener.clicksHeard(), listener.lastClickHeard()),
                         juce::dontSendNotification);
    playerLabel.setText (playerText (listener.playerPresent(), listener.playerDelayMs()), juce::dontSendNotification);

    // A higher peak shows at once, while a lower one lets the meter fall by one step: with ticks
    // of 50 ms that is 2.25 dB, so -10 is followed by -12.25 in silence.
    meterDb = std::max (proc.takeInputPeakDb(), meterDb - meterFallDb);
    // Compared in pixels rather than dB, so a level still sinking below the floor causes no
    // repaints.
    const auto shownWidth = meterWidthFor (meterDb);
    if (shownWidth != meterWidth)
    {
        meterWidth = shownWidth;
        repaint (meterArea());
    }
}

DuckView::DuckView (LinkProcessor& p) : proc (p)
{
    duck.setButtonText ("DUCK");
    duck.setClickingTogglesState (true);
    duck.setColour (juce::TextButton::buttonOnColourId, kBlue);
    duck.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (duck);
    // The items must be in the box before groupAttachment is made, because the attachment picks
    // one by its index from the parameter's value.
    group.addItemList ({ "A", "B", "C", "D" }, 1);
    group.setTooltip ("The player's Automixer Trigger group that ducks this channel");
    duck.setTooltip ("Lower this channel while a player of the group sounds pads");
    addAndMakeVisible (group);

    const std::tuple<juce::Slider*, juce::Label*, const char*> knobs[] = {
        { &depth, &depthLabel, "Depth" }, { &attack, &attackLabel, "Attack" }, { &release, &releaseLabel, "Release" }
    };
    for (const auto& [slider, label, caption] : knobs)
    {
        styleKnob (*slider, *label, caption, 64, 16, 12.0f);
        addAndMakeVisible (*slider);
        addAndMakeVisible (*label);
    }

    // Each attachment sets its control to the parameter's present value and then keeps the two in
    // step. The class declares them after the controls, so they are destroyed first, while the
    // controls they listen to still exist.
    auto& state = proc.parameters();
    duckAttachment = std::make_unique<ButtonAttachment> (state, linkIds::duck, duck);
    groupAttachment = std::make_unique<ComboBoxAttachment> (state, linkIds::group, group);
    depthAttachment = std::make_unique<SliderAttachment> (state, linkIds::depth, depth);
    attackAttachment = std::make_unique<SliderAttachment> (state, linkIds::attack, attack);
    releaseAttachment = std::make_unique<SliderAttachment> (state, linkIds::release, release);
}

void DuckView::resized()
{
    // Places in the window's coordinates.
    const auto origin = area().getPosition();
    duck.setBounds (juce::Rectangle<int> (16, 162, 80, 26) - origin);
    group.setBounds (juce::Rectangle<int> (16, 198, 80, 26) - origin);
    const std::pair<juce::Slider*, juce::Label*> knobs[] = { { &depth, &depthLabel },
                                                             { &attack, &attackLabel },
                                                             { &release, &releaseLabel } };
    // Knobs are 70 wide and 72 apart, at 196, 268 and 340; the last ends at 410, the right edge of
    // the area.
    int x = 196;
    for (const auto& [slider, label] : knobs)
    {
        label->setBounds (juce::Rectangle<int> (x, 150, 70, 16) - origin);
        slider->setBounds (juce::Rectangle<int> (x, 166, 70, 74) - origin);
        x += 72;
    }
}

void DuckView::paint (juce::Graphics& g)
{
    const auto light = lightArea();
    g.setColour (lightOn ? kCyan : kPanel);
    g.fillEllipse (light.toFloat());
    g.setColour (kCyan.withAlpha ((juce::uint8) 0x59));
    g.drawEllipse (light.toFloat(), 1.0f);
    g.setColour (kCream.withAlpha ((juce::uint8) 0xb2));
    g.setFont (juce::Font (11.0f));
    g.drawText ("ducking", light.getRight() + 6, light.getY() - 2, 60, 16, juce::Justification::centredLeft, true);
}

void DuckView::tick()
{
    const auto light = proc.ducker().isDucking();
    if (light != lightOn)
    {
        lightOn = light;
        // The outline is stroked half outside the ellipse's rectangle, so the repaint needs a
        // margin to catch its edge.
        repaint (lightArea().expanded (2));
    }
}
} // namespace qn
