/*
 * Shows a captioned drop-down bound to the loudness parameter: the constructor fills the box from
 * the parameter's choices and then attaches it, after which the attachment keeps box and parameter
 * in step both ways.
 */
#include "editor/LoudnessTarget.h"

#include "editor/Look.h"
#include "editor/Palette.h"
#include "engine/ParameterIds.h"

namespace qn
{
LoudnessTarget::LoudnessTarget (juce::AudioProcessorValueTreeState& state)
{
    caption.setText ("Loudness", juce::dontSendNotification);
    caption.setFont (juce::Font (13.0f));
    caption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (caption);

    // The items are the parameter's own choices, in its order: item i + 1 is choice i.
    if (const auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (ids::loudness)))
        choice.addItemList (parameter->choices, 1);
    choice.setTooltip ("Brings every pad to this loudness as it plays, without changing its file");
    addAndMakeVisible (choice);
    // Made after the items are in, because the attachment selects the parameter's current choice
    // at once and needs that item to be there.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (state, ids::loudness, choice);
}

void LoudnessTarget::resized()
{
    caption.setBounds (0, 0, getWidth(), 18);
    choice.setBounds (10, 22, getWidth() - 20, 26);
}
} // namespace qn
