#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// Whether the file is a plain file (after following links): the only kind the player opens to
// decode, read or copy. A named pipe or a device passes juce::File::existsAsFile, and opening
// one blocks until another program writes to it, which could be never. Any thread.
bool isPlainFile (const juce::File& file);
} // namespace qn
