/*
 * Unwraps a host's state blob into XML, and into a value tree once the root's name matches.
 */
#include "engine/state/SessionBlob.h"

#include "engine/state/XmlText.h"

namespace qn
{
std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int size)
{
    constexpr uint32_t magic = 0x21324356;
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    // The smaller of the stated length and the bytes present counts: a 20-byte blob that states
    // 500 hands the parser 12 bytes.
    return parseXmlText (juce::addBytesToPointer (data, 8), (size_t) std::min (size - 8, length));
}

juce::ValueTree treeFromBlob (const void* data, int size, const juce::Identifier& type)
{
    const auto xml = xmlFromBlob (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type.toString()))
        return {};
    return juce::ValueTree::fromXml (*xml);
}
} // namespace qn
