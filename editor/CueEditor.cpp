#include "editor/CueEditor.h"

#include "editor/Palette.h"

namespace qn
{
namespace
{
// A fade's item id is its ms plus 2, so that -1 (the show's Fade Out) is 1.
juce::String fadeText (int ms)
{
    if (ms < 0)
        return "Show's";
    if (ms == 0)
        return "None";
    return ms < 1000 ? juce::String (ms) + " ms" : juce::String (ms / 1000.0, ms % 1000 == 0 ? 0 : 1) + " s";
}

void offerFades (juce::ComboBox& box, bool showsOwn)
{
    if (showsOwn)
        box.addItem (fadeText (-1), 1);
    for (const auto ms : CueEditor::fades)
        box.addItem (fadeText (ms), ms + 2);
}

void showFade (juce::ComboBox& box, int ms)
{
    // A preset may hold a time that is not offered: it is shown as it is.
    if (box.indexOfItemId (ms + 2) < 0)
        box.addItem (fadeText (ms), ms + 2);
    box.setSelectedId (ms + 2, juce::dontSendNotification);
}
} // namespace

CueEditor::CueEditor (PadsProcessor& p, int padIndex) : proc (p), cuedPad (padIndex), trim (p, padIndex)
{
    const auto cue = proc.show().cue (cuedPad);
    for (int c = 0; c < (int) swatches.size(); ++c)
    {
        auto swatch = std::make_unique<juce::TextButton> (c == 0 ? juce::String ("-") : juce::String());
        swatch->setTooltip (c == 0 ? juce::String ("No colour") : juce::String (kCueColourNames[c - 1]));
        swatch->setColour (juce::TextButton::buttonColourId, c == 0 ? kPanel : kCueColours[c - 1]);
        swatch->setColour (juce::TextButton::buttonOnColourId, c == 0 ? kPanel : kCueColours[c - 1]);
        swatch->setClickingTogglesState (false);
        swatch->onClick = [this, c]
        {
            colour = c;
            for (int other = 0; other < (int) swatches.size(); ++other)
                swatches[(size_t) other]->setToggleState (other == c, juce::dontSendNotification);
            apply();
            repaint();
        };
        addAndMakeVisible (*swatch);
        swatches[(size_t) c] = std::move (swatch);
    }
    label.setTextToShowWhenEmpty ("Label (the file's name)", kCream.withAlpha ((juce::uint8) 0x66));
    label.setInputRestrictions (CueSettings::maxLabel);
    label.onReturnKey = [this] { apply(); };
    // Leaving the field keeps a label typed, and writes nothing back otherwise.
    label.onFocusLost = [this] { if (cleanLabel (label.getText()) != shown.label) apply(); };
    label.onTextChange = [this] { apply(); };
    addAndMakeVisible (label);
    press.addItem ("Second press fades out", 1);
    press.addItem ("Second press restarts", 2);
    press.addItem ("Second press is ignored", 3);
    press.setTooltip ("What a press of this pad does while it sounds: fade it out; start it again from the start "
                      "(crossfading over 5 ms); or nothing, a guard against double triggers. STOP ALL, FADE ALL "
                      "and a stop still stop it.");
    press.onChange = [this] { apply(); };
    addAndMakeVisible (press);
    done.onClick = [this] { if (onDone) onDone(); };
    addAndMakeVisible (done);
    offerFades (fadeIn, false);
    offerFades (fadeOut, true);
    fadeIn.setTooltip ("At every start, the pad rises from silence over this time");
    fadeOut.setTooltip ("At every stop (a press, STOP ALL, another pad fired); Show's is the Fade Out knob");
    for (auto* box : { &fadeIn, &fadeOut })
    {
        box->onChange = [this] { apply(); };
        addAndMakeVisible (*box);
    }
    trim.onTrim = [this] (int, int) { apply(); };
    addAndMakeVisible (trim);
    show (cue);
    setSize (width, height);
}

void CueEditor::follow()
{
    const auto now = proc.show().cue (cuedPad);
    if (! (now == shown))
        show (now);
    trim.follow (now);
}

void CueEditor::show (const CueSettings& cue)
{
    shown = cue;
    colour = cue.colour;
    for (int c = 0; c < (int) swatches.size(); ++c)
        swatches[(size_t) c]->setToggleState (c == colour, juce::dontSendNotification);
    if (! label.hasKeyboardFocus (true))
        label.setText (cue.label, juce::dontSendNotification);
    press.setSelectedId (cue.secondPress == CueSettings::SecondPress::restart  ? 2
                         : cue.secondPress == CueSettings::SecondPress::ignore ? 3
                                                                               : 1,
                         juce::dontSendNotification);
    showFade (fadeIn, cue.fadeInMs);
    showFade (fadeOut, cue.fadeOutMs);
    trim.follow (cue);
    repaint();
}

void CueEditor::apply()
{
    // Nothing is re-cued while LOCK is on, whatever the box still shows.
    if (proc.show().isLocked())
        return;
    CueSettings cue { colour, label.getText(),
                      press.getSelectedId() == 2   ? CueSettings::SecondPress::restart
                      : press.getSelectedId() == 3 ? CueSettings::SecondPress::ignore
                                                   : CueSettings::SecondPress::stop,
                      fadeIn.getSelectedId() - 2, fadeOut.getSelectedId() - 2 };
    cue.trimInMs = trim.inPoint();
    cue.trimOutMs = trim.outPoint();
    proc.show().setCue (cuedPad, cue);
    shown = proc.show().cue (cuedPad);
}

void CueEditor::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.fillAll (kPanel);
    g.setColour (kCyan);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (kCream);
    g.drawText ("CUE OF PAD " + juce::String (cuedPad % padsPerPage + 1)
                    + (cuedPad < padsPerPage ? juce::String() : " · PAGE " + juce::String (cuedPad / padsPerPage + 1)),
                8, 4, width - 76, 20, juce::Justification::centredLeft, true);
    g.setFont (juce::Font (12.0f));
    g.drawText ("Fade in", 8, 128, 60, 24, juce::Justification::centredLeft, false);
    g.drawText ("Fade out", 120, 128, 60, 24, juce::Justification::centredLeft, false);
    g.drawText ("Trim", 8, 178, 60, 20, juce::Justification::centredLeft, false);
    // The chosen swatch is ringed.
    const auto chosen = swatches[(size_t) colour]->getBounds().toFloat().expanded (2.0f);
    g.setColour (kCream);
    g.drawRoundedRectangle (chosen, 4.0f, 1.5f);
}

void CueEditor::resized()
{
    for (int c = 0; c < (int) swatches.size(); ++c)
        swatches[(size_t) c]->setBounds (10 + c * 24, 30, 20, 20);
    label.setBounds (8, 62, width - 16, 26);
    press.setBounds (8, 96, width - 16, 24);
    fadeIn.setBounds (8, 150, 104, 24);
    fadeOut.setBounds (120, 150, 104, 24);
    trim.setBounds (8, 200, width - 16, TrimView::waveHeight + 20);
    done.setBounds (width - 62, 4, 54, 22);
}
} // namespace qn
