#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// The folder of this user's settings that every instance shares (the presets, the window
// size): $XDG_CONFIG_HOME/Quenlith on Linux (~/.config/Quenlith by default), and
// ~/Library/Application Support/Quenlith on macOS. On Linux, the presets and the window size
// that earlier versions kept in "Application Support/Quenlith" under the same configuration
// folder are moved here the first time a process asks. Any thread.
juce::File settingsFolder();

// Where earlier versions kept the settings on Linux.
juce::File earlierLinuxSettingsFolder();

// Moves the presets ("Vorrel Presets/*") and the window-size file from one settings folder to
// another. Each file is copied beside its new place, renamed into it, and only then removed
// from the old folder, so a move that stops halfway loses nothing. A file that already exists
// in the new folder is never replaced: the old one stays where it was. Returns how many files
// were moved.
int moveSettings (const juce::File& from, const juce::File& to);
} // namespace qn
