#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// Reads a decimal integer at the start of a text as people write one: white space, an
// optional + or -, then digits up to the first other character. No digits gives 0; a number
// beyond int's range is held at its end of the range instead of wrapping around.
int leadingInt (const juce::String& text);
} // namespace qn
