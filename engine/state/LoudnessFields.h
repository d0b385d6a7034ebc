#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "engine/loudness/Loudness.h"

namespace qn
{
// A pad's measurement as sessions and presets keep it: four text fields beside the pad's file.
// Pure functions: any thread.
//   "lufs"      integrated loudness, two decimals, or "none" when it could not be measured
//   "dbtp"      true peak, two decimals (left out with "none")
//   "bytes"     the file's size when it was measured
//   "modified"  its modification time then, in milliseconds since 1970
using LoudnessFields = std::array<std::pair<const char*, juce::String>, 4>;
LoudnessFields loudnessFields (const StoredLoudness& stored);

// The measurement read back through `field` (a name in, its text out; empty where there is
// none). None unless every field is there and plausible: text that is not a number, NaN, an
// infinity or a value no file can measure means measuring the file again.
std::optional<StoredLoudness> readLoudnessFields (const std::function<juce::String (const char* name)>& field);
} // namespace qn
