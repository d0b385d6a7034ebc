#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace qn
{
// How a pad is cued, beside its file and its level: what the tile looks like and what a second
// press does.
struct CueSettings
{
    // What a fire does to a pad that sounds: fade it out (a press starts and stops), or nothing
    // (a guard against double triggers in a show).
    enum class SecondPress : uint8_t { stop, ignore };

    static constexpr int colours = 8;
    static constexpr int maxLabel = 40;

    // 0: the tile's own colour; 1 to 8, the palette's.
    int colour = 0;
    // Shown on the tile instead of the file's name; empty for the name.
    juce::String label;
    SecondPress secondPress = SecondPress::stop;

    bool operator== (const CueSettings& o) const { return colour == o.colour && label == o.label && secondPress == o.secondPress; }
    bool isDefault() const { return *this == CueSettings {}; }
};

// A label as it may be kept: one line, no control characters, trimmed, at most maxLabel
// characters.
juce::String cleanLabel (const juce::String& typed);

// The cue settings as sessions and presets keep them beside each pad's file; a field at its
// default is left out (empty). Pure functions: any thread.
//   "colour"  1 to 8
//   "label"   the label
//   "press"   "ignore" (a fire of a sounding pad does nothing)
using CueFields = std::array<std::pair<const char*, juce::String>, 3>;
CueFields cueFields (const CueSettings& cue);
// Read back through `field` (a name in, its text out): anything out of range or unknown reads
// as the default.
CueSettings readCueFields (const std::function<juce::String (const char* name)>& field);
} // namespace qn
