#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// The XML of a state blob in the framework's binary wrapping: "VC2!", the text's length in
// bytes, the text. Read as the framework's own reader does, but refusing text that is not
// UTF-8. Null when the blob holds no well-formed document.
std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int size);
} // namespace qn
