#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include "engine/loudness/Loudness.h"
#include "engine/relink/Fingerprint.h"
#include "engine/state/CueFields.h"
#include <vector>

namespace qn
{
// The extension of preset files.
inline constexpr const char* presetFileExtension = ".qnvorrel";

// The preset file format, as pure functions: any thread (the message thread in use).
// One pad of a preset: its index (0 to 127), file, level, switches and cue settings.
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
    // The file's print, when it was known as the preset was saved.
    std::optional<Fingerprint> print;
    CueSettings cue;
};

// A preset file's text: a "QNVorrelPreset" named `name` with a "Pad" for each pad given. A
// pad's "file" is a full path, or a path relative to the preset file's own folder.
juce::String presetText (const juce::String& name, const std::vector<PresetPad>& pads);

// The pads of a preset file's bytes, in the order the file lists them (an index may come
// twice; the later one wins). Pads with an index outside 1 to 128 are left out (pads 17 to 128
// are pages 2 to 8: a release of sixteen pads leaves them out too); a print that
// does not read as one is none. Nothing when the bytes are not a preset.
std::optional<std::vector<PresetPad>> readPresetPads (const void* data, size_t size);

// Where a pad's "file" of a preset in `presetFolder` lies: a full path as it is, any other
// path under the preset's folder. Empty stays empty.
juce::String presetPadPath (const juce::String& file, const juce::File& presetFolder);
} // namespace qn
