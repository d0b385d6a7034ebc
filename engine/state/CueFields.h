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
    // What a fire does to a pad that sounds: fade it out (a press starts and stops), nothing
    // (a guard against double triggers in a show), or start it again from the start.
    enum class SecondPress : uint8_t { stop, ignore, restart };

    static constexpr int colours = 8;
    static constexpr int maxLabel = 40;
    static constexpr int mostFadeMs = 10000;

    // 0: the tile's own colour; 1 to 8, the palette's.
    int colour = 0;
    // Shown on the tile instead of the file's name; empty for the name.
    juce::String label;
    SecondPress secondPress = SecondPress::stop;
    // Fades at every start and stop, in ms up to mostFadeMs: in from silence (0: at once), and
    // out (-1: the show's "fade", the Fade Out knob).
    int fadeInMs = 0;
    int fadeOutMs = -1;

    bool operator== (const CueSettings& o) const
    {
        return colour == o.colour && label == o.label && secondPress == o.secondPress && fadeInMs == o.fadeInMs
               && fadeOutMs == o.fadeOutMs;
    }
    bool isDefault() const { return *this == CueSettings {}; }
};

// A label as it may be kept: one line, no control characters, trimmed, at most maxLabel
// characters.
juce::String cleanLabel (const juce::String& typed);

// The cue settings as sessions and presets keep them beside each pad's file; a field at its
// default is left out (empty). Pure functions: any thread.
//   "colour"  1 to 8
//   "label"   the label
//   "press"   "ignore" (a fire of a sounding pad does nothing) or "restart" (starts it again)
//   "fadein"  ms, 1 to 10000
//   "fadeout" ms, 0 to 10000 (left out: the show's Fade Out)
using CueFields = std::array<std::pair<const char*, juce::String>, 5>;
CueFields cueFields (const CueSettings& cue);
// Read back through `field` (a name in, its text out): anything out of range or unknown reads
// as the default.
CueSettings readCueFields (const std::function<juce::String (const char* name)>& field);
} // namespace qn
