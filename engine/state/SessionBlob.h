#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qn
{
// Pure functions: any thread (the host's state thread in use).
// The XML of a state blob in the framework's binary wrapping: "VC2!", the text's length in
// bytes, the text. Read as the framework's own reader does, but refusing text that is not
// UTF-8. Null when the blob holds no well-formed document.
std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int size);

// The value tree of a state blob whose root is named `type` (in any case); an invalid tree
// when the blob holds no such document.
juce::ValueTree treeFromBlob (const void* data, int size, const juce::Identifier& type);
} // namespace qn
