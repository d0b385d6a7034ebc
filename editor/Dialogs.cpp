#include "editor/Dialogs.h"

#include "editor/LiveControls.h"

namespace qn
{
void openFilesWithDialog (juce::FileChooser& chooser, const juce::String&, FilesChosen chosen)
{
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectMultipleItems;
    chooser.launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& done)
                         { chosen (done.getURLResults()); });
    LiveControls::gateCurrentModal();
}

void openFolderWithDialog (juce::FileChooser& chooser, const juce::String&, FilesChosen chosen)
{
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    chooser.launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& done)
                         { chosen (done.getURLResults()); });
    LiveControls::gateCurrentModal();
}

void askWithAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> answered)
{
    juce::AlertWindow::showAsync (options, std::move (answered));
    LiveControls::gateCurrentModal();
}
} // namespace qn
