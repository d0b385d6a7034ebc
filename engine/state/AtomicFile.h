#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// Writes `text` to `target` whole or not at all: into a new file beside it, flushed to the
// disk and read back at its full size, which then takes the target's place. On failure the
// target is as it was, and errno tells why.
bool replaceFileAtomically (const juce::File& target, const juce::String& text);

// Writes all `size` bytes to `fd`, going on after interruptions; false on failure, with errno
// telling why.
bool writeAll (int fd, const char* data, size_t size);
} // namespace qn
