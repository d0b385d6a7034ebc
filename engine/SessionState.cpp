#include "engine/Processor.h"

namespace
{
const juce::Identifier presetProperty ("preset");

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
    // Parsed from text, never from a file: nothing in a blob can pull in another file.
    const auto xml = getXmlFromBinary (data, sizeInBytes);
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
