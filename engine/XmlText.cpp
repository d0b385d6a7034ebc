/*
 * Parses raw bytes as XML, giving null for input that is null, empty, too long for an int or not
 * valid UTF-8.
 */
#include "engine/XmlText.h"

namespace qn
{
std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);
    if (text == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return {};

    return juce::XmlDocument (juce::String::fromUTF8 (text, (int) size)).getDocumentElement();
}
} // namespace qn
