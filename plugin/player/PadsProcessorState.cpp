#include "plugin/player/PadsProcessor.h"

#include "engine/state/LoudnessFields.h"
#include "engine/state/SessionBlob.h"

namespace qn
{
// The session state the host keeps: every parameter, each pad's file and its measured
// loudness, the preset's name, whether the window's keys play the pads, the learnt MIDI
// controls and the OSC server's settings.

namespace
{
const juce::Identifier presetProperty ("preset");
const juce::Identifier keysProperty ("keys");
const juce::Identifier midiProperty ("midi");
const juce::Identifier oscProperty ("osc");
const juce::Identifier oscPortProperty ("oscport");
const juce::Identifier oscNetworkProperty ("oscnet");

juce::Identifier fileProperty (int pad)
{
    return pid ("file", pad);
}
} // namespace

void PadsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    const juce::ScopedLock hold (padsLock);
    for (int k = 0; k < numPads; ++k)
    {
        state.setProperty (fileProperty (k), padPath (k), nullptr);
        // Written or removed for every pad: the tree may still hold a restored session's.
        const auto loudness = padLoudness (k);
        for (const auto& [name, text] : qn::loudnessFields (loudness.value_or (qn::StoredLoudness {})))
        {
            if (loudness.has_value() && text.isNotEmpty())
                state.setProperty (pid (name, k), text, nullptr);
            else
                state.removeProperty (pid (name, k), nullptr);
        }
    }
    state.setProperty (presetProperty, currentPreset, nullptr);
    state.setProperty (keysProperty, keysOn ? 1 : 0, nullptr);
    state.setProperty (midiProperty, bindings.toText(), nullptr);
    state.setProperty (oscProperty, osc.on ? 1 : 0, nullptr);
    state.setProperty (oscPortProperty, osc.port, nullptr);
    state.setProperty (oscNetworkProperty, osc.fromNetwork ? 1 : 0, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PadsProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = qn::treeFromBlob (data, sizeInBytes, apvts.state.getType());
    if (! tree.isValid())
        return;

    // The session's files replace whatever the window was still loading.
    const juce::ScopedLock hold (padsLock);
    loader.cancelAll();
    currentPreset = tree.getProperty (presetProperty).toString();
    // A session saved before the switch existed gets this host's default.
    const auto keys = tree.getProperty (keysProperty).toString().trim();
    keysOn = keys == "1" ? true : keys == "0" ? false : keysByDefault;
    bindings.setFromText (tree.getProperty (midiProperty).toString());
    // Anything but a plain port number leaves the default; nothing but "1" opens anything.
    OscSettings restored;
    restored.on = tree.getProperty (oscProperty).toString().trim() == "1";
    restored.fromNetwork = tree.getProperty (oscNetworkProperty).toString().trim() == "1";
    if (const auto port = tree.getProperty (oscPortProperty).toString().trim();
        port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789"))
        restored.port = juce::jlimit (1, 65535, port.getIntValue());
    if (juce::MessageManager::existsAndIsCurrentThread())
        setOscSettings (restored);
    else
        juce::MessageManager::callAsync ([this, restored, alive = open]
                                         {
                                             if (alive->load())
                                                 setOscSettings (restored);
                                         });

    for (int k = 0; k < numPads; ++k)
    {
        const auto path = tree.getProperty (fileProperty (k)).toString();
        if (path.isEmpty())
            clearPad (k);
        // The same path is left alone, even when it is missing: a session restore does not
        // retry a file this processor already failed to load.
        else if (path != padBank.content (k).path
                 && ! loadPadFromPath (k, path, qn::readLoudnessFields ([&tree, k] (const char* name)
                                                                         { return tree.getProperty (pid (name, k)).toString(); })))
            markPadMissing (k, path);
    }

    apvts.replaceState (tree);
}
} // namespace qn
