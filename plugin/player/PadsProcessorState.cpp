#include "plugin/player/PadsProcessor.h"

#include "engine/state/SessionBlob.h"

namespace qn
{
// The session state the host keeps: every parameter, the show's part (Show::saveTo), whether
// the window's keys play the pads, the learnt MIDI controls, and the OSC server's and the
// remote page's settings.

namespace
{
const juce::Identifier keysProperty ("keys");
const juce::Identifier midiProperty ("midi");
const juce::Identifier oscProperty ("osc");
const juce::Identifier oscPortProperty ("oscport");
const juce::Identifier oscNetworkProperty ("oscnet");
const juce::Identifier remoteProperty ("remote");
const juce::Identifier remotePortProperty ("remoteport");
const juce::Identifier remoteNetworkProperty ("remotenet");

// Anything but a plain port number leaves the default.
int portOr (const juce::var& stored, int fallback)
{
    const auto port = stored.toString().trim();
    if (port.isNotEmpty() && port.length() <= 5 && port.containsOnly ("0123456789"))
        return juce::jlimit (1, 65535, port.getIntValue());
    return fallback;
}
} // namespace

void PadsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    theShow.saveTo (state);
    state.setProperty (keysProperty, keysOn ? 1 : 0, nullptr);
    state.setProperty (midiProperty, bindings.toText(), nullptr);
    const auto oscSettings = oscPlayer.settings();
    state.setProperty (oscProperty, oscSettings.on ? 1 : 0, nullptr);
    state.setProperty (oscPortProperty, oscSettings.port, nullptr);
    state.setProperty (oscNetworkProperty, oscSettings.fromNetwork ? 1 : 0, nullptr);
    const auto remoteSettings = remotePage.settings();
    state.setProperty (remoteProperty, remoteSettings.on ? 1 : 0, nullptr);
    state.setProperty (remotePortProperty, remoteSettings.port, nullptr);
    state.setProperty (remoteNetworkProperty, remoteSettings.fromNetwork ? 1 : 0, nullptr);
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void PadsProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = qn::treeFromBlob (data, sizeInBytes, apvts.state.getType());
    if (! tree.isValid())
        return;

    // A session saved before the switch existed gets this host's default.
    const auto keys = tree.getProperty (keysProperty).toString().trim();
    keysOn = keys == "1" ? true : keys == "0" ? false : keysByDefault;
    bindings.setFromText (tree.getProperty (midiProperty).toString());
    // Nothing but "1" opens anything.
    qn::PlayerOsc::Settings restored;
    restored.on = tree.getProperty (oscProperty).toString().trim() == "1";
    restored.fromNetwork = tree.getProperty (oscNetworkProperty).toString().trim() == "1";
    restored.port = portOr (tree.getProperty (oscPortProperty), restored.port);
    qn::PlayerRemote::Settings remoteRestored;
    remoteRestored.on = tree.getProperty (remoteProperty).toString().trim() == "1";
    remoteRestored.fromNetwork = tree.getProperty (remoteNetworkProperty).toString().trim() == "1";
    remoteRestored.port = portOr (tree.getProperty (remotePortProperty), remoteRestored.port);
    const auto applyListeners = [this, restored, remoteRestored]
    {
        oscPlayer.setSettings (restored);
        remotePage.setSettings (remoteRestored);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        applyListeners();
    else
        juce::MessageManager::callAsync ([applyListeners, alive = open]
                                         {
                                             if (alive->load())
                                                 applyListeners();
                                         });

    theShow.restoreFrom (tree);
    apvts.replaceState (tree);
}
} // namespace qn
