#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qn
{
// The window's dialogs as the platform gives them, each with FADE ALL and STOP ALL kept live
// above it (LiveControls.h). Message thread.
using FilesChosen = std::function<void (const juce::Array<juce::URL>&)>;

// One or more files, through `chooser` (its title, folder and patterns).
void openFilesWithDialog (juce::FileChooser& chooser, const juce::String& title, FilesChosen chosen);
// A folder, the same way.
void openFolderWithDialog (juce::FileChooser& chooser, const juce::String& title, FilesChosen chosen);
// Where a chooser opens: the folder of the files last chosen in a chooser of this process
// (the user's home before the first). Every choice delivered through these functions moves it.
juce::File chooserFolder();

// A question or a notice; `answered` gets the framework's number of the button pressed.
void askWithAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> answered);
} // namespace qn
