#include "editor/Dialogs.h"

#include "editor/LiveControls.h"

namespace qn
{
namespace
{
// A menu that led to the dialog (the preset box's "Open...") must not stay drawn under it.
void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
}

juce::File& lastFolder()
{
    static juce::File folder;
    return folder;
}

void remember (const juce::Array<juce::URL>& chosen, bool folders)
{
    if (chosen.isEmpty() || ! chosen[0].isLocalFile())
        return;
    const auto file = chosen[0].getLocalFile();
    lastFolder() = folders ? file : file.getParentDirectory();
}
} // namespace

juce::File chooserFolder()
{
    const auto folder = lastFolder();
    return folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void openFilesWithDialog (juce::FileChooser& chooser, const juce::String&, FilesChosen chosen)
{
    closeMenus();
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectMultipleItems;
    chooser.launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& done)
                         {
                             remember (done.getURLResults(), false);
                             chosen (done.getURLResults());
                         });
    LiveControls::gateCurrentModal();
}

void openFolderWithDialog (juce::FileChooser& chooser, const juce::String&, FilesChosen chosen)
{
    closeMenus();
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    chooser.launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& done)
                         {
                             remember (done.getURLResults(), true);
                             chosen (done.getURLResults());
                         });
    LiveControls::gateCurrentModal();
}

void askWithAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> answered)
{
    closeMenus();
    juce::AlertWindow::showAsync (options, std::move (answered));
    LiveControls::gateCurrentModal();
}
} // namespace qn
