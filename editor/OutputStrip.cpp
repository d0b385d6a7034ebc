#include "editor/OutputStrip.h"

#include "editor/Controls.h"
#include "editor/PadGeometry.h"
#include "editor/Palette.h"
#include "engine/ParameterIds.h"
#include "engine/shared/Protocol.h"

namespace qn
{
OutputStrip::OutputStrip (PadsProcessor& p) : proc (p)
{
    addKnob (*this, fade, fadeLabel, "Fade Out");
    addKnob (*this, main, mainLabel, "Main Out");
    addKnob (*this, delay, delayLabel, "Delay");
    addKnob (*this, fine, fineLabel, "Fine");
    addKnob (*this, speaker, speakerLabel, "Speaker");

    measure.setButtonText ("MEASURE");
    addAndMakeVisible (measure);
    measure.onClick = [this] { measureClicked(); };

    measureStatus.setJustificationType (juce::Justification::centred);
    measureStatus.setFont (juce::Font (10.5f));
    measureStatus.setColour (juce::Label::textColourId, kCream.withAlpha ((juce::uint8) 0xcc));
    measureStatus.setMinimumHorizontalScale (0.7f);
    addAndMakeVisible (measureStatus);

    auto& state = proc.parameters();
    // An attachment sets its control to the parameter's present value when made, and has to be
    // destroyed before that control. The header declares the attachments after the controls, so
    // they go first.
    delayAttachment = std::make_unique<SliderAttachment> (state, ids::delay, delay);
    fineAttachment = std::make_unique<SliderAttachment> (state, ids::fine, fine);
    speakerAttachment = std::make_unique<SliderAttachment> (state, ids::speaker, speaker);

    addToggle (*this, duck, "Automixer Trigger", false);
    duckAttachment = std::make_unique<ButtonAttachment> (state, ids::duck, duck);

    group.addItemList ({ "A", "B", "C", "D" }, 1);
    addAndMakeVisible (group);
    groupAttachment = std::make_unique<ComboBoxAttachment> (state, ids::group, group);

    groupLabel.setText ("Group", juce::dontSendNotification);
    groupLabel.setFont (juce::Font (13.0f));
    addAndMakeVisible (groupLabel);

    fadeAttachment = std::make_unique<SliderAttachment> (state, ids::fade, fade);
    mainAttachment = std::make_unique<SliderAttachment> (state, ids::mainOut, main);

    // The two output levels show on the mute buttons instead.
    main.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addToggle (*this, mainMute, {}, true);
    speaker.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addToggle (*this, speakerMute, {}, true);
    mainMuteAttachment = std::make_unique<ButtonAttachment> (state, ids::mainMute, mainMute);
    speakerMuteAttachment = std::make_unique<ButtonAttachment> (state, ids::speakerMute, speakerMute);

    bufferControls (*this);
    // Comes after the attachments have set the sliders and buttons, so that the first texts show
    // the parameters' values.
    muteText();
}

void OutputStrip::resized()
{
    // Places in the window's coordinates.
    const auto origin = area().getPosition();
    // Taking off the strip's origin turns a window place into a child's: window 198, 616 becomes
    // 0, 18.
    const auto place = [origin] (juce::Component& c, juce::Rectangle<int> inWindow) { c.setBounds (inWindow - origin); };

    // Five 108 px columns at a 112 px pitch. The first four knobs give up 20 px at the bottom
    // to the button or status line under them.
    const std::pair<juce::Label*, juce::Slider*> row[] = {
        { &delayLabel, &delay }, { &fineLabel, &fine }, { &mainLabel, &main }, { &speakerLabel, &speaker }, { &fadeLabel, &fade }
    };
    for (int column = 0; column < 5; ++column)
    {
        // The columns start at 198, 310, 422, 534 and 646; the last one ends at 754, clear of the
        // trigger switch at 784.
        const auto x = 198 + 112 * column;
        place (*row[column].first, { x, 616, 108, 18 });
        juce::Rectangle<int> knob (x, 634, 108, 92);
        if (column < 4)
            knob.setHeight (std::max (0, knob.getHeight() - 20));
        place (*row[column].second, knob);
    }
    // Reads the knob's bounds, so it may be used only after the loop has set them. They are
    // relative to the strip, and adding the origin cancels the subtraction in place(). Delay's
    // knob has its left edge at 0 and its bottom at 108, which puts MEASURE at window 214, 707.
    const auto under = [origin] (const juce::Slider& knob, int dx, int width)
    { return juce::Rectangle<int> (knob.getX() + dx, knob.getBottom() + 1, width, 19) + origin; };
    place (measure, under (delay, 16, 76));
    // Runs from window x 306 to 422, between MEASURE, which ends at 290, and the main mute, which
    // begins at 438.
    place (measureStatus, under (fine, -4, 116));
    place (mainMute, under (main, 16, 76));
    place (speakerMute, under (speaker, 16, 76));

    place (duck, { 784, 638, 178, 28 });
    place (groupLabel, { 784, 678, 60, 26 });
    place (group, { 846, 678, 116, 26 });
}

void OutputStrip::paint (juce::Graphics& g)
{
    g.setColour (kCyan.withAlpha ((juce::uint8) 0x59));
    g.fillRect (0, 0, getWidth(), 1);

    g.setColour (kCream.withAlpha ((juce::uint8) 0x8c));
    g.setFont (juce::Font (11.5f));
    g.drawText ("MAIN = delayed (monitors, recording)   -   SPEAKER = direct (room speaker)", 0, 2, 560, 16,
                juce::Justification::centredLeft, true);

    if (proc.triggerActive())
    {
        g.setColour (kCyan);
        // The dot is given in window coordinates; less the strip's position it lies at 754, 30.
        g.fillEllipse (window::triggerDot() - getPosition().toFloat());
    }
}

void OutputStrip::tick()
{
    muteText();

    const auto state = proc.measureState();
    if (state == MeasureState::running)
        note = "Click " + juce::String (std::max (proc.clicksSent(), 1)) + " / " + juce::String (protocol::clicksPerRun);
    else if (proc.measureResults() != shownResults)
    {
        // A run the player finished (this window's MEASURE or another input's) says how it went.
        shownResults = proc.measureResults();
        note = proc.measureNote();
    }
    measure.setEnabled (state != MeasureState::running);
    measureStatus.setText (note, juce::dontSendNotification);
    // The line is short; its tooltip says where the clicks should have been heard.
    measureStatus.setTooltip (note == "No mic heard it"
                                  ? "No click came back: QN Vorrel Link must be on the microphone's channel, with the "
                                    "player's Speaker output reaching that microphone"
                                  : juce::String());

    const auto trigger = proc.triggerActive();
    if (trigger != shownTrigger)
    {
        shownTrigger = trigger;
        // Antialiasing reaches a pixel past the dot.
        const auto dot = window::triggerDot().getSmallestIntegerContainer().expanded (2);
        if (repaintInWindow)
            repaintInWindow (dot);
        else
            repaint (dot - getPosition());
    }
}

// Runs on every tick, so it compares before it sets and leaves unchanged controls alone. The
// number on the button is formatted by the slider, which keeps the two in the same units.
void OutputStrip::muteText()
{
    const std::pair<juce::TextButton*, juce::Slider*> pairs[] = { { &mainMute, &main }, { &speakerMute, &speaker } };
    for (auto [button, slider] : pairs)
    {
        const auto muted = button->getToggleState();
        const auto text = muted ? juce::String ("MUTE") : slider->getTextFromValue (slider->getValue());
        if (button->getButtonText() != text)
            button->setButtonText (text);
        const auto opacity = muted ? 0.35f : 1.0f;
        if (slider->getAlpha() != opacity)
            slider->setAlpha (opacity);
    }
}

void OutputStrip::measureClicked()
{
    const auto* speakerBus = proc.getBusCount (false) >= 2 ? proc.getBus (false, 1) : nullptr;
    if (speakerBus != nullptr && speakerBus->getNumberOfChannels() > 0)
    {
        proc.commands().send (qn::ShowCommand::measure());
        note = "Listening...";
    }
    else
    {
        note = "No Speaker output";
    }
}
} // namespace qn
