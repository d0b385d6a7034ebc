#include "editor/PadPanel.h"

#include "editor/Controls.h"
#include "editor/LoudnessText.h"
#include "editor/PadGeometry.h"
#include "editor/Palette.h"
#include "engine/ParameterIds.h"

namespace qn
{
PadPanel::PadPanel (PadsProcessor& p) : proc (p)
{
    addKnob (*this, gain, gainLabel, "Gain");
    addKnob (*this, fadeAllTime, fadeAllTimeLabel, "Fade All Time");
    fadeAllTimeAttachment = std::make_unique<SliderAttachment> (proc.parameters(), ids::fadeAllTime, fadeAllTime);

    fadeAll.setButtonText ("FADE ALL");
    addAndMakeVisible (fadeAll);
    fadeAll.onClick = [this] { proc.commands().send (qn::ShowCommand::fadeAll()); };

    addToggle (*this, keep, "Keep playing", false);
    addToggle (*this, loop, "Loop", false);
    addToggle (*this, noTrigger, "No trigger", true);
    keep.setTooltip ("Firing a pad fades out every other pad whose \"Keep playing\" is off: one sound at a time. "
                     "On, this pad plays on when others are fired.");
    loop.setTooltip ("Plays the file again from the start until it is stopped");
    noTrigger.setTooltip ("This pad does not duck the microphone through QN Vorrel Link");

    load.setButtonText ("Load...");
    clear.setButtonText ("Clear");
    cue.setButtonText ("Cue...");
    cue.setTooltip ("The pad's colour, its label, and what a second press does");
    stopAll.setButtonText ("STOP ALL");
    stopAll.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff7a2230));
    for (auto* button : { &load, &clear, &cue, &stopAll })
        addAndMakeVisible (button);
    load.onClick = [this] { if (onLoad) onLoad(); };
    clear.onClick = [this] { if (onClear) onClear(); };
    cue.onClick = [this] { if (onCue) onCue(); };
    stopAll.onClick = [this] { proc.commands().send (qn::ShowCommand::stopAll()); };

    // A pad past page 1 is no host parameter: its controls change it through the show.
    gain.onValueChange = [this] { changeUnhosted(); };
    for (auto* button : { &keep, &loop, &noTrigger })
        button->onClick = [this] { changeUnhosted(); };

    bufferControls (*this);
    select (0);
}

void PadPanel::changeUnhosted()
{
    if (! UnhostedPads::holds (pad) || showingUnhosted)
        return;
    proc.show().changePad (pad, { (float) gain.getValue(), keep.getToggleState(), loop.getToggleState(),
                                  noTrigger.getToggleState() });
}

void PadPanel::showUnhosted()
{
    const auto c = proc.show().padControls (pad);
    const juce::ScopedValueSetter<bool> quiet (showingUnhosted, true);
    gain.setValue (c.gainDb, juce::dontSendNotification);
    keep.setToggleState (c.keep, juce::dontSendNotification);
    loop.setToggleState (c.loop, juce::dontSendNotification);
    noTrigger.setToggleState (c.noTrigger, juce::dontSendNotification);
}

void PadPanel::select (int newPad)
{
    pad = newPad;
    // Every old binding goes before the first new one, so the controls jumping to the new
    // pad's values cannot write into the previous pad's parameters.
    gainAttachment.reset();
    keepAttachment.reset();
    loopAttachment.reset();
    noTriggerAttachment.reset();

    if (UnhostedPads::holds (pad))
        return showUnhosted();
    auto& state = proc.parameters();
    noTriggerAttachment = std::make_unique<ButtonAttachment> (state, ids::noTrigger (pad), noTrigger);
    gainAttachment = std::make_unique<SliderAttachment> (state, ids::gain (pad), gain);
    keepAttachment = std::make_unique<ButtonAttachment> (state, ids::keep (pad), keep);
    loopAttachment = std::make_unique<ButtonAttachment> (state, ids::loop (pad), loop);
}

void PadPanel::resized()
{
    // Places in the window's coordinates.
    const auto origin = window::panel().getPosition();
    const auto place = [origin] (juce::Component& c, juce::Rectangle<int> inWindow) { c.setBounds (inWindow - origin); };
    place (gainLabel, { 784, 116, 178, 18 });
    place (gain, { 821, 134, 104, 96 });
    place (keep, { 784, 238, 178, 28 });
    place (loop, { 784, 272, 178, 28 });
    place (noTrigger, { 784, 306, 178, 28 });
    place (load, { 784, 340, 56, 26 });
    place (clear, { 845, 340, 56, 26 });
    place (cue, { 906, 340, 56, 26 });
    place (fadeAllTimeLabel, { 784, 396, 178, 18 });
    place (fadeAllTime, { 821, 414, 104, 86 });
    place (fadeAll, { 784, 506, 178, 32 });
    place (stopAll, { 784, 546, 178, 32 });
}

void PadPanel::paint (juce::Graphics& g)
{
    g.setColour (kPanel.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    g.setColour (kCyan);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    const auto number = "PAD " + juce::String (pad % padsPerPage + 1);
    g.drawText (pad < padsPerPage ? number : number + "  ·  PAGE " + juce::String (pad / padsPerPage + 1), 12, 8, 178, 22,
                juce::Justification::centredLeft, true);

    const auto [name, loudness] = texts();
    g.setColour (kCream);
    g.setFont (juce::Font (12.5f));
    g.drawFittedText (name.isNotEmpty() ? name : juce::String ("(empty)"), 12, 30, 178, 34, juce::Justification::topLeft, 2);

    g.setColour (kCream.withAlpha ((juce::uint8) 0xb3));
    g.setFont (juce::Font (11.5f));
    g.drawFittedText (loudness, loudnessArea(), juce::Justification::centred, 1, 0.85f);
}

std::pair<juce::String, juce::String> PadPanel::texts() const
{
    const auto view = proc.show().padView (pad);
    const auto loaded = view.name.isNotEmpty() && ! view.missing;
    return { view.name, loaded ? loudnessText (proc.show().padLoudnessFigures (pad), proc.loudnessChoice()) : juce::String() };
}

void PadPanel::tick()
{
    // Another input (OSC, a preset) may have changed a pad past page 1.
    if (UnhostedPads::holds (pad))
        showUnhosted();
    const auto [name, loudness] = texts();
    if (name == shownName && loudness == shownLoudness && pad == shownPad)
        return;
    shownName = name;
    shownLoudness = loudness;
    shownPad = pad;
    // The whole panel: the framework draws its translucent rounded fill a shade apart along the
    // edge of a clip that cuts through it.
    const auto area = getBounds().expanded (2);
    if (repaintInWindow)
        repaintInWindow (area);
    else
        repaint (getLocalBounds());
}
} // namespace qn
