#include "plugin/player/PadsProcessor.h"

namespace qn
{
// Presets of the pad set: each pad's file, level and switches.

juce::StringArray PadsProcessor::presetNames() const
{
    return presets.names();
}

juce::File PadsProcessor::presetFile (const juce::String& name) const
{
    return presets.file (name);
}

PadsProcessor::PresetSave PadsProcessor::savePreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty())
        return PresetSave::emptyName;
    if (juce::File::createLegalFileName (name).isEmpty())
        return PresetSave::nothingLegal;

    std::vector<qn::PresetPad> pads;
    const juce::ScopedLock hold (padsLock);
    for (int k = 0; k < numPads; ++k)
    {
        const auto path = padPath (k);
        if (path.isEmpty())
            continue;
        const auto controls = parameterValues.pad (k);
        pads.push_back ({ k, path, controls.gainDb, controls.keep, controls.loop, controls.noTrigger, padLoudness (k) });
    }

    if (! presets.write (name, pads))
        return PresetSave::failed;

    currentPreset = name;
    return PresetSave::saved;
}

bool PadsProcessor::loadPreset (const juce::String& name)
{
    const auto pads = presets.read (name);
    if (! pads.has_value())
        return false;

    std::array<bool, numPads> seen {};
    {
        const juce::ScopedLock hold (padsLock);
        for (const auto& pad : *pads)
        {
            const auto k = pad.pad;
            seen[(size_t) k] = true;

            loader.cancel (k);
            const auto& content = padBank.content (k);
            // A pad that already holds this very file keeps it, and a voice playing on it goes on.
            const auto held = pad.file == content.path && ! content.missing;
            if (pad.file.isEmpty())
                clearPad (k);
            // Stored paths are absolute; anything else would be taken relative to the host's folder.
            // A file that is not there shows as missing at once; one that fails to decode, later.
            else if (! held && juce::File::isAbsolutePath (pad.file) && juce::File (pad.file).existsAsFile())
                loader.loadOnto (k, juce::File (pad.file), pad.loudness);
            else if (! held)
                markPadMissing (k, pad.file);
        }
        for (int k = 0; k < numPads; ++k)
            if (! seen[(size_t) k])
                clearPad (k);
    }

    // The levels and switches change with the host told, outside the pads' lock.
    for (const auto& pad : *pads)
        setPadParameters (pad);
    for (int k = 0; k < numPads; ++k)
        if (! seen[(size_t) k])
            setPadParameters ({ k, {}, 0.0f, false, false, false, std::nullopt });

    currentPreset = name.trim();
    return true;
}

bool PadsProcessor::deletePreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty() || ! presets.remove (name))
        return false;
    // The pads keep their files and levels; only the name is forgotten, and only if it was this
    // preset's.
    if (currentPreset == name)
        currentPreset.clear();
    return true;
}

void PadsProcessor::setPadParameters (const qn::PresetPad& pad)
{
    // Plain values, with switches as 0 or 1; convertTo0to1 below maps them to the normalised range
    // the host expects, and the gesture calls mark each change as one edit.
    const std::pair<ids::PerPad, float> values[] = { { ids::gain, pad.gainDb },
                                                     { ids::keep, pad.keep ? 1.0f : 0.0f },
                                                     { ids::loop, pad.loop ? 1.0f : 0.0f },
                                                     { ids::noTrigger, pad.noTrigger ? 1.0f : 0.0f } };
    for (const auto& [prefix, value] : values)
    {
        if (auto* parameter = apvts.getParameter (prefix (pad.pad)))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }
}
} // namespace qn
