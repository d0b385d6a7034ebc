#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// Parses XML from bytes that came from outside (a host's state, a preset file). The text is
// refused unless it is valid UTF-8 (JUCE's parser runs past the end of some invalid
// sequences) and unless its only processing instruction is the leading declaration (JUCE's
// parser loops for ever on some others). It is parsed from memory, never from a file, so
// that no entity can make the parser read another file. Null when the bytes are not a
// well-formed document.
std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, size_t size);
} // namespace qn
