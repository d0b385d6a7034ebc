/*
 * Builds Link's window from two child views and itself draws only the background and the title
 * lines. One ticker drives both views through tick().
 */
#include "editor/LinkEditor.h"

#include "editor/Palette.h"

namespace qn
{
LinkEditor::LinkEditor (LinkProcessor& p) : juce::AudioProcessorEditor (p), listening (p), ducking (p)
{
    setLookAndFeel (&look);
    addAndMakeVisible (listening);
    addAndMakeVisible (ducking);
    // Fills the texts, meter and light at once instead of leaving them blank until the ticker's
    // first call.
    tick();
    setSize (width, height);
    ticker.followScreen();
}

LinkEditor::~LinkEditor()
{
    // The look is a member and dies before the base class, so the component lets go of it first.
    setLookAndFeel (nullptr);
}

void LinkEditor::parentHierarchyChanged()
{
    ticker.followScreen();
}

void LinkEditor::resized()
{
    listening.setBounds (ListenerView::area());
    ducking.setBounds (DuckView::area());
}

void LinkEditor::paint (juce::Graphics& g)
{
    g.fillAll (kBg);

    g.setColour (kCyan);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("QN VORREL LINK", 16, 12, 250, 24, juce::Justification::centredLeft, true);
    g.setColour (kCream.withAlpha ((juce::uint8) 0x8c));
    g.setFont (juce::Font (11.5f));
    g.drawText ("on the microphone: hears MEASURE, ducks while pads sound", 16, 32, 388, 16,
                juce::Justification::centredLeft, true);
}

void LinkEditor::tick()
{
    listening.tick();
    ducking.tick();
}
} // namespace qn
