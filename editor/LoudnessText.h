#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include "engine/loudness/Loudness.h"

namespace qn
{
// The line the pad panel shows of a loaded pad's loudness: "−19.4 LUFS · −0.8 dBTP · +3.4 dB"
// (the gain the target puts in force), "… · off" while no target is set, "Loudness not
// measurable · 0 dB", or "Measuring loudness…" until the figures come. `choice` is the
// "Loudness" parameter's (0 is Off).
juce::String loudnessText (const std::optional<LoudnessFigures>& figures, int choice);
} // namespace qn
