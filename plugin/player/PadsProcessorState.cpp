#include "plugin/player/PadsProcessor.h"

#include "engine/state/LoudnessFields.h"
#include "engine/state/SessionBlob.h"

namespace qn
{
// The session state the host keeps: every parameter, each pad's file and its measured
// loudness, the preset's name, whether the window's keys play the pads, the learnt MIDI
// controls, the OSC server's settings, each pad's file's print and where the show's folders
// were found to have moved.

namespace
{
const juce::Identifier presetProperty ("preset");
// Where an opened preset file came from, when not from the presets' folder.
const juce::Identifier presetSourceProperty ("presetfrom");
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

juce::Identifier fileProperty (int pad)
{
    return pid ("file", pad);
}

juce::Identifier printProperty (int pad)
{
    return pid ("fingerprint", pad);
}

juce::Identifier moveFromProperty (int index)
{
    return pid ("movefrom", index);
}

juce::Identifier moveToProperty (int index)
{
    return pid ("moveto", index);
}
} // namespace

void PadsProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    const juce::ScopedLock hold (padsLock);
    for (int k = 0; k < numPads; ++k)
    {
        state.setProperty (fileProperty (k), padPath (k), nullptr);
        if (const auto print = padPrint (k))
            state.setProperty (printProperty (k), qn::fingerprintText (*print), nullptr);
        else
            state.removeProperty (printProperty (k), nullptr);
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
    if (currentPresetSource.isNotEmpty())
        state.setProperty (presetSourceProperty, currentPresetSource, nullptr);
    else
        state.removeProperty (presetSourceProperty, nullptr);
    state.setProperty (keysProperty, keysOn ? 1 : 0, nullptr);
    state.setProperty (midiProperty, bindings.toText(), nullptr);
    state.setProperty (oscProperty, osc.on ? 1 : 0, nullptr);
    state.setProperty (oscPortProperty, osc.port, nullptr);
    state.setProperty (oscNetworkProperty, osc.fromNetwork ? 1 : 0, nullptr);
    const auto remoteSettings = remotePage.settings();
    state.setProperty (remoteProperty, remoteSettings.on ? 1 : 0, nullptr);
    state.setProperty (remotePortProperty, remoteSettings.port, nullptr);
    state.setProperty (remoteNetworkProperty, remoteSettings.fromNetwork ? 1 : 0, nullptr);
    for (int i = 0; i < qn::FolderMoves::most; ++i)
    {
        const auto& list = moves.list();
        if (i < (int) list.size())
        {
            state.setProperty (moveFromProperty (i), list[(size_t) i].from, nullptr);
            state.setProperty (moveToProperty (i), list[(size_t) i].to, nullptr);
        }
        else
        {
            state.removeProperty (moveFromProperty (i), nullptr);
            state.removeProperty (moveToProperty (i), nullptr);
        }
    }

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
    currentPresetSource = tree.getProperty (presetSourceProperty).toString();
    // A session saved before the switch existed gets this host's default.
    const auto keys = tree.getProperty (keysProperty).toString().trim();
    keysOn = keys == "1" ? true : keys == "0" ? false : keysByDefault;
    bindings.setFromText (tree.getProperty (midiProperty).toString());
    // Nothing but "1" opens anything.
    OscSettings restored;
    restored.on = tree.getProperty (oscProperty).toString().trim() == "1";
    restored.fromNetwork = tree.getProperty (oscNetworkProperty).toString().trim() == "1";
    restored.port = portOr (tree.getProperty (oscPortProperty), restored.port);
    qn::PlayerRemote::Settings remoteRestored;
    remoteRestored.on = tree.getProperty (remoteProperty).toString().trim() == "1";
    remoteRestored.fromNetwork = tree.getProperty (remoteNetworkProperty).toString().trim() == "1";
    remoteRestored.port = portOr (tree.getProperty (remotePortProperty), remoteRestored.port);
    const auto applyListeners = [this, restored, remoteRestored]
    {
        setOscSettings (restored);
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

    // Moves the session learnt join the ones known here (each is only a place to look, and
    // a file found there must have its print), oldest first so that the latest stays first;
    // only pairs of full paths.
    for (int i = qn::FolderMoves::most - 1; i >= 0; --i)
    {
        const auto from = tree.getProperty (moveFromProperty (i)).toString();
        const auto to = tree.getProperty (moveToProperty (i)).toString();
        if (juce::File::isAbsolutePath (from) && juce::File::isAbsolutePath (to) && from != to)
            moves.learn ({ from, to });
    }

    std::vector<int> notFound;
    juce::StringArray folders;
    for (int k = 0; k < numPads; ++k)
    {
        const auto path = tree.getProperty (fileProperty (k)).toString();
        if (path.isEmpty())
            clearPad (k);
        // The same path is left alone, even when it is missing: a session restore does not
        // retry a file this processor already failed to load.
        else if (path == padBank.content (k).path)
            continue;
        else if (loadPadFromPath (k, path, qn::readLoudnessFields ([&tree, k] (const char* name)
                                                                   { return tree.getProperty (pid (name, k)).toString(); })))
            folders.addIfNotAlreadyThere (juce::File (path).getParentDirectory().getFullPathName());
        else
            notFound.push_back (k);
    }
    // A file not where the session says is looked for where the show's folder moved, and
    // beside the session's files that were found.
    for (const auto k : notFound)
        markMissingOrFollow (k, tree.getProperty (fileProperty (k)).toString(),
                             qn::readFingerprint (tree.getProperty (printProperty (k)).toString()), folders);

    apvts.replaceState (tree);
}
} // namespace qn
