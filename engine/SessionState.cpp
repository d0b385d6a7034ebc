#include "engine/Processor.h"
#include "engine/XmlText.h"

namespace
{
const juce::Identifier presetProperty ("preset");

// The XML of a blob in the framework's binary wrapping: "VC2!", the text's length in bytes,
// the text. Read as the framework's own reader does, but refusing text that is not UTF-8.
std::unique_ptr<juce::XmlElement> xmlFromBlob (const void* data, int size)
{
    constexpr uint32_t magic = 0x21324356;
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return {};
    return qn::parseXmlText (juce::addBytesToPointer (data, 8), (size_t) std::min (size - 8, length));
}

juce::Identifier fileProperty (int pad)
{
    return pid ("file", pad);
}
} // namespace

void PadsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    for (int k = 0; k < numPads; ++k)
        state.setProperty (fileProperty (k), padPath[(size_t) k], nullptr);
    state.setProperty (presetProperty, presetName, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PadsProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = xmlFromBlob (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    presetName = tree.getProperty (presetProperty).toString();

    for (int k = 0; k < numPads; ++k)
    {
        const auto path = tree.getProperty (fileProperty (k)).toString();
        if (path.isEmpty())
            clearPad (k);
        // The same path is left alone, even when it is missing: a session restore does not
        // retry a file this processor already failed to load.
        else if (path != padPath[(size_t) k] && ! loadPadFromPath (k, path))
            markPadMissing (k, path);
    }

    apvts.replaceState (tree);
}
