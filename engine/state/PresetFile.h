#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include "engine/loudness/Loudness.h"
#include <vector>

namespace qn
{
// The preset file format, as pure functions: any thread (the message thread in use).
// One pad of a preset: its index (0 to 15), file, level and switches.
struct PresetPad
{
    int pad = 0;
    juce::String file;
    float gainDb = 0.0f;
    bool keep = false;
    bool loop = false;
    bool noTrigger = false;
    // The file's measured loudness, when it was known as the preset was saved.
    std::optional<StoredLoudness> loudness;
};

// A preset file's text: a "QNVorrelPreset" named `name` with a "Pad" for each pad given.
juce::String presetText (const juce::String& name, const std::vector<PresetPad>& pads);

// The pads of a preset file's bytes, in the order the file lists them (an index may come
// twice; the later one wins). Pads with an index outside 1 to 16 are left out. Nothing when the
// bytes are not a preset.
std::optional<std::vector<PresetPad>> readPresetPads (const void* data, size_t size);
} // namespace qn
