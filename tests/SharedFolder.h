#pragma once

#include <juce_core/juce_core.h>

namespace qn::test
{
// Points TMPDIR at a new, empty folder for as long as it lives, so that tests never touch
// the user's real shared files; removes the folder afterwards.
struct PrivateSharedFolder
{
    PrivateSharedFolder();
    ~PrivateSharedFolder();
    PrivateSharedFolder (const PrivateSharedFolder&) = delete;
    PrivateSharedFolder& operator= (const PrivateSharedFolder&) = delete;

    juce::File folder;
    juce::String previous;
    bool hadPrevious;
};
} // namespace qn::test
