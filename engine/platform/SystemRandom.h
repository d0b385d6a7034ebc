#pragma once

#include <cstddef>

namespace qn
{
// Fills `size` bytes (at most 256) from the operating system's source of random bytes fit for
// secrets; false when it has none to give. Any thread but the audio thread.
bool systemRandomBytes (void* data, size_t size);
} // namespace qn
