#include "editor/PresetBar.h"

#include "editor/Controls.h"
#include "editor/Dialogs.h"

namespace qn
{
PresetBar::PresetBar (PadsProcessor& p, const AskUser& askUser, const PadGrid::OpenChooser& openFiles)
    : proc (p),
      ask (askUser),
      openChooser (openFiles)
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
    const auto names = proc.show().presetNames();
    presetBox.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        presetBox.addItem (names[i], i + 1);
    presetBox.addSeparator();
    presetBox.addItem ("Open...", openItemId);

    // An opened preset file is never shown as the library's preset of the same name.
    const auto current = proc.show().presetSource().isEmpty() ? names.indexOf (proc.show().presetName()) : -1;
    if (current >= 0)
        presetBox.setSelectedId (current + 1, juce::dontSendNotification);
    else
        presetBox.setText (label(), juce::dontSendNotification);
    shownPresetName = label();
}

juce::String PresetBar::label() const
{
    const auto source = proc.show().presetSource();
    if (source.isEmpty() || proc.show().presetName().isEmpty())
        return proc.show().presetName();
    return proc.show().presetName() + " (from " + juce::File::createFileWithoutCheckingPath (source).getFileName() + ")";
}

void PresetBar::tick()
{
    if (lockedNoteUntilMs > 0.0)
    {
        if (juce::Time::getMillisecondCounterHiRes() < lockedNoteUntilMs)
            return;
        lockedNoteUntilMs = 0.0;
        refresh();
    }
    if (shownPresetName != label() && ! presetBox.hasKeyboardFocus (true))
        refresh();
}

bool PresetBar::refusedWhileLocked()
{
    if (! proc.show().isLocked())
        return false;
    // The box says so for a moment, then shows the preset in force again.
    presetBox.setSelectedId (0, juce::dontSendNotification);
    presetBox.setText ("Locked", juce::dontSendNotification);
    lockedNoteUntilMs = juce::Time::getMillisecondCounterHiRes() + 2500.0;
    return true;
}

void PresetBar::chosen()
{
    if (presetBox.getSelectedId() >= 1 && refusedWhileLocked())
        return;
    if (presetBox.getSelectedId() == openItemId)
    {
        // The box goes back to the preset in force until a file is chosen.
        refresh();
        openClicked();
        return;
    }
    // Typed text that names no listed preset selects nothing and loads nothing.
    if (presetBox.getSelectedId() < 1)
        return;
    if (proc.show().loadPreset (presetBox.getText()) && onLoaded)
        onLoaded();
}

void PresetBar::openClicked()
{
    const juce::String title ("Open a preset file");
    auto replacement = std::make_unique<juce::FileChooser> (title, chooserFolder(), juce::String ("*") + presetFileExtension, true);
    // Destroying the previous chooser drops its callback: an earlier dialog cannot deliver.
    std::swap (chooser, replacement);
    replacement.reset();
    const auto* current = chooser.get();
    openChooser (*chooser, title, [bar = juce::Component::SafePointer<PresetBar> (this), current] (const juce::Array<juce::URL>& results)
                 {
                     if (bar != nullptr && bar->chooser.get() == current && ! results.isEmpty() && results[0].isLocalFile())
                         bar->open (results[0].getLocalFile());
                 });
}

void PresetBar::open (const juce::File& preset)
{
    if (refusedWhileLocked())
        return;
    if (proc.show().openPresetFile (preset))
    {
        refresh();
        if (onLoaded)
            onLoaded();
        return;
    }
    ask (juce::MessageBoxOptions()
             .withIconType (juce::MessageBoxIconType::WarningIcon)
             .withTitle ("Not a preset")
             .withMessage ("\"" + preset.getFullPathName() + "\" could not be read as a preset. Nothing was changed.")
             .withButton ("OK")
             .withAssociatedComponent (getParentComponent() != nullptr ? getParentComponent() : this),
         [] (int) {});
}

void PresetBar::saveClicked()
{
    switch (proc.show().savePreset (presetBox.getText()))
    {
        case qn::Show::PresetSave::emptyName:
            presetBox.showEditor();
            break;
        case qn::Show::PresetSave::saved:
            refresh();
            break;
        case qn::Show::PresetSave::nothingLegal:
        case qn::Show::PresetSave::failed:
            break;
    }
}

void PresetBar::deleteClicked()
{
    const auto name = presetBox.getText().trim();
    if (name.isEmpty() || ! proc.show().presetNames().contains (name))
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
             bar->proc.show().deletePreset (name);
             bar->refresh();
         });
}
} // namespace qn
