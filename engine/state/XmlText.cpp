#include "engine/state/XmlText.h"

namespace qn
{
namespace
{
// JUCE's parser never finishes an element holding a processing instruction followed by
// text, such as <a><?x?>b</a>. Our documents hold none besides the leading XML declaration.
bool hasProcessingInstructionAfterTheDeclaration (const juce::String& text)
{
    auto rest = text.trimStart();
    if (rest.startsWith ("<?xml"))
        rest = rest.fromFirstOccurrenceOf ("?>", false, false);
    return rest.contains ("<?");
}
} // namespace

std::unique_ptr<juce::XmlElement> parseXmlText (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    if (bytes == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return {};

    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    if (hasProcessingInstructionAfterTheDeclaration (text))
        return {};
    return juce::XmlDocument (text).getDocumentElement();
}
} // namespace qn
