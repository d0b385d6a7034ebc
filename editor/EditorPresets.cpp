/*
 * Keeps the preset box in step with the processor's presets and turns its text into load, save and
 * delete calls. The processor does the work; the box only supplies the name. A successful save and
 * a confirmed delete end in refreshPresets, which rebuilds the list and notes the name shown.
 */
#include "editor/PadsEditor.h"

namespace qn
{
void PadsEditor::refreshPresets()
{
    const auto names = proc.presetNames();
    // Filled without notification, so a rebuild does not reach the box's listeners as a user's
    // choice.
    presetBox.clear (juce::dontSendNotification);
    // Ids start at 1 because a ComboBox keeps 0 for "nothing selected".
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 1);

    // A name missing from the list gives -1 and is shown as plain text.
    const auto current = names.indexOf (proc.presetName());
    if (current >= 0)
        presetBox.setSelectedId (current + 1, juce::dontSendNotification);
    else
        presetBox.setText (proc.presetName(), juce::dontSendNotification);
    shownPresetName = proc.presetName();
}

void PadsEditor::presetChosen()
{
    // Typed text that names no listed preset selects nothing and loads nothing.
    if (presetBox.getSelectedId() < 1)
        return;
    if (! proc.loadPreset (presetBox.getText()))
        return;
    select (selectedPad);
    repaintArea (getLocalBounds());
}

void PadsEditor::saveClicked()
{
    switch (proc.savePreset (presetBox.getText()))
    {
        case PadsProcessor::PresetSave::emptyName:
            presetBox.showEditor();
            break;
        case PadsProcessor::PresetSave::saved:
            refreshPresets();
            break;
        case PadsProcessor::PresetSave::nothingLegal:
        case PadsProcessor::PresetSave::failed:
            break;
    }
}

void PadsEditor::deleteClicked()
{
    const auto name = presetBox.getText().trim();
    if (name.isEmpty() || ! proc.presetNames().contains (name))
        return;

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Delete preset")
                             .withMessage ("Delete the preset \"" + name + "\"? The audio files are not deleted.")
                             .withButton ("Delete")
                             .withButton ("Cancel")
                             .withAssociatedComponent (this);
    // The window may be gone when the answer comes, so the lambda holds a SafePointer, which is
    // null by then, and its own copy of the name.
    askUser (options, [editor = juce::Component::SafePointer<PadsEditor> (this), name] (int result)
             {
                 if (result != 1 || editor == nullptr)
                     return;
                 editor->proc.deletePreset (name);
                 editor->refreshPresets();
             });
}
} // namespace qn
