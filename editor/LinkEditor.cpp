#include "editor/LinkEditor.h"

#include "editor/LinkStatus.h"
#include "editor/Palette.h"
#include "engine/ParameterIds.h"

namespace qn
{
namespace
{
const juce::Rectangle<int> meterArea { 72, 126, 332, 10 };
const juce::Rectangle<int> lightArea { 112, 206, 12, 12 };
constexpr float meterFloorDb = -60.0f;
// How fast the meter falls back from a peak: 45 dB a second, at twenty ticks a second.
constexpr float meterFallDb = 45.0f * (float) WindowTick::tickMs / 1000.0f;

int meterWidthFor (float db)
{
    const auto fraction = juce::jlimit (0.0f, 1.0f, (db - meterFloorDb) / -meterFloorDb);
    return juce::roundToInt (fraction * (float) meterArea.getWidth());
}
} // namespace

LinkEditor::LinkEditor (LinkProcessor& p) : juce::AudioProcessorEditor (p), proc (p)
{
    setLookAndFeel (&look);

    for (auto* label : { &statusLabel, &playerLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*label);
    }
    statusLabel.setFont (juce::Font (14.0f));
    statusLabel.setColour (juce::Label::textColourId, qn::kCream);
    playerLabel.setFont (juce::Font (12.0f));
    playerLabel.setColour (juce::Label::textColourId, qn::kCream.withAlpha ((juce::uint8) 0xb2));

    duckButton.setButtonText ("DUCK");
    duckButton.setClickingTogglesState (true);
    duckButton.setColour (juce::TextButton::buttonOnColourId, qn::kBlue);
    duckButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    addAndMakeVisible (duckButton);
    groupBox.addItemList ({ "A", "B", "C", "D" }, 1);
    groupBox.setTooltip ("The player's Automixer Trigger group that ducks this channel");
    duckButton.setTooltip ("Lower this channel while a player of the group sounds pads");
    addAndMakeVisible (groupBox);

    setupKnob (depthSlider, depthLabel, "Depth");
    setupKnob (attackSlider, attackLabel, "Attack");
    setupKnob (releaseSlider, releaseLabel, "Release");

    auto& state = proc.parameters();
    duckAttachment = std::make_unique<ButtonAttachment> (state, linkIds::duck, duckButton);
    groupAttachment = std::make_unique<ComboBoxAttachment> (state, linkIds::group, groupBox);
    depthAttachment = std::make_unique<SliderAttachment> (state, linkIds::depth, depthSlider);
    attackAttachment = std::make_unique<SliderAttachment> (state, linkIds::attack, attackSlider);
    releaseAttachment = std::make_unique<SliderAttachment> (state, linkIds::release, releaseSlider);

    tick();
    setSize (width, height);
    ticker.followScreen();
}

LinkEditor::~LinkEditor()
{
    setLookAndFeel (nullptr);
}

void LinkEditor::parentHierarchyChanged()
{
    ticker.followScreen();
}

void LinkEditor::setupKnob (juce::Slider& slider, juce::Label& label, const juce::String& caption)
{
    qn::styleKnob (slider, label, caption, 64, 16, 12.0f);
    addAndMakeVisible (slider);
    addAndMakeVisible (label);
}

void LinkEditor::resized()
{
    statusLabel.setBounds (16, 52, 388, 22);
    playerLabel.setBounds (16, 76, 388, 20);
    duckButton.setBounds (16, 162, 80, 26);
    groupBox.setBounds (16, 198, 80, 26);
    const std::pair<juce::Slider*, juce::Label*> knobs[] = { { &depthSlider, &depthLabel },
                                                             { &attackSlider, &attackLabel },
                                                             { &releaseSlider, &releaseLabel } };
    int x = 196;
    for (const auto& [slider, label] : knobs)
    {
        label->setBounds (x, 150, 70, 16);
        slider->setBounds (x, 166, 70, 74);
        x += 72;
    }
}

void LinkEditor::paint (juce::Graphics& g)
{
    g.fillAll (qn::kBg);

    g.setColour (qn::kCyan);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("QN VORREL LINK", 16, 12, 250, 24, juce::Justification::centredLeft, true);
    g.setColour (qn::kCream.withAlpha ((juce::uint8) 0x8c));
    g.setFont (juce::Font (11.5f));
    g.drawText ("on the microphone: hears MEASURE, ducks while pads sound", 16, 32, 388, 16,
                juce::Justification::centredLeft, true);

    g.setColour (qn::kPanel);
    g.fillRoundedRectangle (10.0f, 48.0f, 400.0f, 96.0f, 8.0f);
    g.setColour (qn::kCream.withAlpha ((juce::uint8) 0xb2));
    g.setFont (juce::Font (11.0f));
    g.drawText ("INPUT", 16, meterArea.getY() - 3, 50, 16, juce::Justification::centredLeft, true);
    g.setColour (qn::kBg);
    g.fillRect (meterArea);
    g.setColour (meterDb > -3.0f ? juce::Colours::orange : qn::kCyan);
    g.fillRect (meterArea.withWidth (meterWidth));

    g.setColour (lightOn ? qn::kCyan : qn::kPanel);
    g.fillEllipse (lightArea.toFloat());
    g.setColour (qn::kCyan.withAlpha ((juce::uint8) 0x59));
    g.drawEllipse (lightArea.toFloat(), 1.0f);
    g.setColour (qn::kCream.withAlpha ((juce::uint8) 0xb2));
    g.drawText ("ducking", lightArea.getRight() + 6, lightArea.getY() - 2, 60, 16, juce::Justification::centredLeft,
                true);
}

void LinkEditor::tick()
{
    const auto& listener = proc.listener();
    const auto status = qn::listenerStatusText (listener.state(), listener.clicksHeard(), listener.lastClickHeard());
    // Setting a label to what it shows already repaints nothing.
    statusLabel.setText (status, juce::dontSendNotification);
    playerLabel.setText (qn::playerText (listener.playerPresent(), listener.playerDelayMs()),
                         juce::dontSendNotification);

    meterDb = std::max (proc.takeInputPeakDb(), meterDb - meterFallDb);
    const auto shownWidth = meterWidthFor (meterDb);
    if (shownWidth != meterWidth)
    {
        meterWidth = shownWidth;
        repaint (meterArea);
    }

    const auto light = proc.ducker().isDucking();
    if (light != lightOn)
    {
        lightOn = light;
        repaint (lightArea.expanded (2));
    }
}
} // namespace qn
