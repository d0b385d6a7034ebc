#pragma once

#include <juce_core/juce_core.h>

namespace qn::test
{
// Points an environment variable that names a folder (TMPDIR for the shared files, HOME for
// presets and the window size; on Windows LOCALAPPDATA and APPDATA) at a new, empty folder for as long as it lives, and removes
// the folder afterwards. Every test process gets its own, so tests never touch the user's
// real files and test processes running side by side never touch each other's.
struct PrivateFolder
{
    explicit PrivateFolder (const char* variable);
    ~PrivateFolder();
    PrivateFolder (const PrivateFolder&) = delete;
    PrivateFolder& operator= (const PrivateFolder&) = delete;

    const char* variable;
    juce::File folder;
    juce::String previous;
    bool hadPrevious;
};

// Removes an environment variable.
void unsetVariable (const char* name);
} // namespace qn::test
