#include "engine/show/Show.h"

#include "engine/state/PlainFile.h"
#include "engine/state/XmlText.h"

namespace qn
{
// Presets of the pad set: each pad's file, level and switches.

std::vector<PresetPad> Show::presetPads() const
{
    std::vector<PresetPad> pads;
    const juce::ScopedLock hold (padsLock);
    for (int k = 0; k < numPads; ++k)
    {
        const auto path = padPath (k);
        if (path.isEmpty())
            continue;
        const auto controls = settings.controls (k);
        pads.push_back ({ k, path, controls.gainDb, controls.keep, controls.loop, controls.noTrigger, padLoudness (k), padPrint (k),
                          cue (k) });
    }
    return pads;
}

Show::PresetSave Show::savePreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty())
        return PresetSave::emptyName;
    if (juce::File::createLegalFileName (name).isEmpty())
        return PresetSave::nothingLegal;

    if (! presets.write (name, presetPads()))
        return PresetSave::failed;

    currentPreset = name;
    currentPresetSource.clear();
    return PresetSave::saved;
}

bool Show::loadPreset (const juce::String& name)
{
    const auto pads = presets.read (name);
    if (! pads.has_value() || ! applyPreset (*pads, presets.folder()))
        return false;
    currentPreset = name.trim();
    currentPresetSource.clear();
    return true;
}

bool Show::openPresetFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! isPlainFile (file) || ! file.loadFileAsData (bytes))
        return false;
    const auto pads = readPresetPads (bytes.getData(), bytes.getSize());
    if (! pads.has_value() || ! applyPreset (*pads, file.getParentDirectory()))
        return false;
    const auto xml = parseXmlText (bytes.getData(), bytes.getSize());
    const auto name = xml != nullptr ? xml->getStringAttribute ("name").trim() : juce::String();
    currentPreset = name.isNotEmpty() ? name : file.getFileNameWithoutExtension();
    const auto folder = file.getParentDirectory();
    currentPresetSource = folder == presets.folder() ? juce::String() : folder.getFullPathName();
    return true;
}

bool Show::applyPreset (const std::vector<PresetPad>& presetPads, const juce::File& presetFolder)
{
    std::array<bool, numPads> seen {};
    {
        const juce::ScopedLock hold (padsLock);
        // The folders of the preset's files that are where it says: a missing one is looked
        // for beside them too.
        juce::StringArray folders;
        for (const auto& pad : presetPads)
            if (const juce::File file (presetPadPath (pad.file, presetFolder)); pad.file.isNotEmpty() && file.existsAsFile())
                folders.addIfNotAlreadyThere (file.getParentDirectory().getFullPathName());

        for (const auto& pad : presetPads)
        {
            const auto k = pad.pad;
            seen[(size_t) k] = true;
            const auto path = presetPadPath (pad.file, presetFolder);

            loader.cancel (k);
            const auto& content = padBank.content (k);
            // A pad that already holds this very file keeps it, and a voice playing on it goes on.
            const auto held = path == content.path && ! content.missing;
            if (path.isEmpty())
                clearPad (k);
            // A file that is not there shows as missing at once (unless found by looking
            // around); one that fails to decode, later.
            else if (! held && juce::File (path).existsAsFile())
                loader.loadOnto (k, juce::File (path), pad.loudness, pad.print);
            else if (! held)
                markMissingOrFollow (k, path, pad.print, folders);
        }
        for (int k = 0; k < numPads; ++k)
            if (! seen[(size_t) k])
                clearPad (k);
    }

    // The levels and switches change with the host told, outside the pads' lock.
    for (const auto& pad : presetPads)
        setPadSettings (pad);
    for (int k = 0; k < numPads; ++k)
        if (! seen[(size_t) k])
            setPadSettings ({ k, {}, 0.0f, false, false, false, std::nullopt, std::nullopt, {} });
    return true;
}

bool Show::deletePreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty() || ! presets.remove (name))
        return false;
    if (currentPreset == name && currentPresetSource.isEmpty())
        currentPreset.clear();
    return true;
}

void Show::setPadSettings (const PresetPad& pad)
{
    settings.change (pad.pad, { pad.gainDb, pad.keep, pad.loop, pad.noTrigger });
    setCue (pad.pad, pad.cue);
}
} // namespace qn
