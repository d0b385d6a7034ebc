#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "editor/Dialogs.h"

namespace qn
{
// The framework's standalone window with the app's own Options menu. "Reset to default state"
// asks first, and keeps the show it replaces beside it in the settings (pads, bindings and every
// setting that presets do not keep), which "Restore the show before the reset" brings back; a
// restore keeps the show it replaces in turn, so it can itself be undone.
// Message thread.
class AppWindow : public juce::StandaloneFilterWindow
{
public:
    using StandaloneFilterWindow::StandaloneFilterWindow;

    static constexpr const char* backupKey = "filterStateBeforeReset";

    bool hasBackup() const
    {
        auto* settings = pluginHolder->settings.get();
        return settings != nullptr && settings->containsKey (backupKey);
    }

    // What "Reset to default state..." does once the user agreed.
    void resetKeepingBackup()
    {
        keepAsBackup();
        resetToDefaultState();
    }

    // What "Restore the show before the reset" does.
    void restoreBackup()
    {
        auto* settings = pluginHolder->settings.get();
        juce::MemoryBlock before;
        if (settings == nullptr || ! before.fromBase64Encoding (settings->getValue (backupKey)) || before.isEmpty())
            return;
        keepAsBackup();
        pluginHolder->processor->setStateInformation (before.getData(), (int) before.getSize());
    }

private:
    enum Item { audioSettings = 1, saveState, loadState, reset, restore };

    void keepAsBackup()
    {
        juce::MemoryBlock now;
        pluginHolder->processor->getStateInformation (now);
        if (auto* settings = pluginHolder->settings.get())
            settings->setValue (backupKey, now.toBase64Encoding());
    }

    void buttonClicked (juce::Button*) override
    {
        juce::PopupMenu menu;
        menu.addItem (audioSettings, TRANS ("Audio/MIDI Settings..."));
        menu.addSeparator();
        menu.addItem (saveState, TRANS ("Save current state..."));
        menu.addItem (loadState, TRANS ("Load a saved state..."));
        menu.addSeparator();
        menu.addItem (reset, TRANS ("Reset to default state..."));
        menu.addItem (restore, "Restore the show before the reset", hasBackup());
        menu.showMenuAsync (juce::PopupMenu::Options(), [self = SafePointer<AppWindow> (this)] (int chosen)
        {
            if (self != nullptr)
                self->choose (chosen);
        });
    }

    void choose (int chosen)
    {
        switch (chosen)
        {
            case audioSettings: pluginHolder->showAudioSettingsDialog(); break;
            case saveState: pluginHolder->askUserToSaveState(); break;
            case loadState: pluginHolder->askUserToLoadState(); break;
            case reset: askToReset(); break;
            case restore: restoreBackup(); break;
            default: break;
        }
    }

    void askToReset()
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle ("Reset the show?")
                                 .withMessage (juce::String::fromUTF8 (
                                     "Every pad, its settings, the MIDI bindings and the OSC and remote settings go back to "
                                     "their defaults. The show you have now is kept: Options \xe2\x80\xba Restore the show "
                                     "before the reset brings it back."))
                                 .withButton ("Reset")
                                 .withButton ("Cancel")
                                 .withAssociatedComponent (this);
        askWithAlertWindow (options, [self = SafePointer<AppWindow> (this)] (int answer)
        {
            if (self != nullptr && answer == 1)
                self->resetKeepingBackup();
        });
    }
};
} // namespace qn
