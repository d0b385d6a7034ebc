#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// Writes `text` to `target` whole or not at all: into a new file beside it, flushed to the
// disk and read back at its full size, which then takes the target's place. On failure the
// target is as it was, and errno tells why.
bool replaceFileAtomically (const juce::File& target, const juce::String& text);
} // namespace qn
