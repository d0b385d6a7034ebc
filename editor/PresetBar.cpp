#include "editor/PresetBar.h"

#include "editor/Controls.h"

namespace qn
{
PresetBar::PresetBar (PadsProcessor& p, const AskUser& askUser) : proc (p), ask (askUser)
{
    presetBox.setEditableText (true);
    presetBox.setTextWhenNothingSelected ("Preset name...");
    save.setButtonText ("Save");
    remove.setButtonText ("Delete");
    for (auto* child : std::initializer_list<juce::Component*> { &presetBox, &save, &remove })
        addAndMakeVisible (child);

    bufferControls (*this);
    refresh();
    presetBox.onChange = [this] { chosen(); };
    save.onClick = [this] { saveClicked(); };
    remove.onClick = [this] { deleteClicked(); };
}

void PresetBar::resized()
{
    presetBox.setBounds (0, 0, 250, 26);
    save.setBounds (256, 0, 70, 26);
    remove.setBounds (332, 0, 70, 26);
}

void PresetBar::refresh()
{
    const auto names = proc.presetNames();
    presetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 1);

    const auto current = names.indexOf (proc.presetName());
    if (current >= 0)
        presetBox.setSelectedId (current + 1, juce::dontSendNotification);
    else
        presetBox.setText (proc.presetName(), juce::dontSendNotification);
    shownPresetName = proc.presetName();
}

void PresetBar::tick()
{
    if (shownPresetName != proc.presetName() && ! presetBox.hasKeyboardFocus (true))
        refresh();
}

void PresetBar::chosen()
{
    // Typed text that names no listed preset selects nothing and loads nothing.
    if (presetBox.getSelectedId() < 1)
        return;
    if (proc.loadPreset (presetBox.getText()) && onLoaded)
        onLoaded();
}

void PresetBar::saveClicked()
{
    switch (proc.savePreset (presetBox.getText()))
    {
        case PadsProcessor::PresetSave::emptyName:
            presetBox.showEditor();
            break;
        case PadsProcessor::PresetSave::saved:
            refresh();
            break;
        case PadsProcessor::PresetSave::nothingLegal:
        case PadsProcessor::PresetSave::failed:
            break;
    }
}

void PresetBar::deleteClicked()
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
                             .withAssociatedComponent (getParentComponent() != nullptr ? getParentComponent() : this);
    ask (options, [bar = juce::Component::SafePointer<PresetBar> (this), name] (int result)
         {
             if (result != 1 || bar == nullptr)
                 return;
             bar->proc.deletePreset (name);
             bar->refresh();
         });
}
} // namespace qn
