/*
 * Saves, loads and deletes named sets of pads. Saving collects the pads that have a file, with
 * their level and switches, and hands them to the preset store. Loading reads the whole preset
 * before touching any pad, then applies its entries and resets the pads it does not mention. The
 * current preset name follows only an operation that succeeded.
 */
#include "engine/Processor.h"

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
    for (int k = 0; k < numPads; ++k)
    {
        // Pads without a file are left out; loadPreset treats a pad that is absent from the preset
        // as one to clear, so the empty state still comes back.
        const auto& content = padBank.content (k);
        if (content.path.isEmpty())
            continue;
        const auto controls = parameterValues.pad (k);
        pads.push_back ({ k, content.path, controls.gainDb, controls.keep, controls.loop, controls.noTrigger });
    }

    if (! presets.write (name, pads))
        return PresetSave::failed;

    // Set only after the write succeeded, so a failed save keeps the earlier name.
    currentPreset = name;
    return PresetSave::saved;
}

bool PadsProcessor::loadPreset (const juce::String& name)
{
    const auto pads = presets.read (name);
    if (! pads.has_value())
        return false;

    std::array<bool, numPads> seen {};
    for (const auto& pad : *pads)
    {
        const auto k = pad.pad;
        seen[(size_t) k] = true;

        const auto& content = padBank.content (k);
        if (pad.file.isEmpty())
            clearPad (k);
        // A pad that already holds this very file keeps it, and a voice playing on it goes on.
        else if ((pad.file != content.path || content.missing) && ! loadPadFromPath (k, pad.file))
            markPadMissing (k, pad.file);

        // Applied even when the file could not be loaded, so a missing pad still gets its saved
        // level and switches.
        setPadParameters (pad);
    }

    for (int k = 0; k < numPads; ++k)
    {
        if (seen[(size_t) k])
            continue;
        clearPad (k);
        // A pad the preset does not mention goes back to 0 dB with all three switches off.
        setPadParameters ({ k, {}, 0.0f, false, false, false });
    }

    currentPreset = name.trim();
    return true;
}

bool PadsProcessor::deletePreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty() || ! presets.remove (name))
        return false;
    if (currentPreset == name)
        currentPreset.clear();
    return true;
}

void PadsProcessor::setPadParameters (const qn::PresetPad& pad)
{
    const std::pair<const char*, float> values[] = { { "gain", pad.gainDb },
                                                     { "keep", pad.keep ? 1.0f : 0.0f },
                                                     { "loop", pad.loop ? 1.0f : 0.0f },
                                                     { "notrig", pad.noTrigger ? 1.0f : 0.0f } };
    for (const auto& [prefix, value] : values)
    {
        // The host works with normalised values, so the plain value goes through convertTo0to1
        // first. The gesture pair marks each write as one complete change, and an ID without a
        // parameter is skipped.
        if (auto* parameter = apvts.getParameter (pid (prefix, pad.pad)))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }
}
