#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace qn
{
// What is left of a file of `seconds` between an in and an out point in ms (out negative: the
// end); an in point at or past the end is no trim, as the voices play it.
inline double trimmedSeconds (double seconds, int inMs, int outMs)
{
    const auto in = inMs * 0.001;
    if (in >= seconds)
        return seconds;
    return (outMs < 0 ? seconds : juce::jlimit (in, seconds, outMs * 0.001)) - juce::jmax (0.0, in);
}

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
    // A day: longer than any file a show plays.
    static constexpr int mostTrimMs = 86400000;

    // 0: the tile's own colour; 1 to 8, the palette's.
    int colour = 0;
    // Shown on the tile instead of the file's name; empty for the name.
    juce::String label;
    SecondPress secondPress = SecondPress::stop;
    // Fades at every start and stop, in ms up to mostFadeMs: in from silence (0: at once), and
    // out (-1: the show's "fade", the Fade Out knob).
    int fadeInMs = 0;
    int fadeOutMs = -1;
    // The part of the file the pad plays, loops and counts down: from the in point to the out
    // point, in ms of the file (out -1: to its end). Points past a file's end are held at it.
    int trimInMs = 0;
    int trimOutMs = -1;

    bool operator== (const CueSettings& o) const
    {
        return colour == o.colour && label == o.label && secondPress == o.secondPress && fadeInMs == o.fadeInMs
               && fadeOutMs == o.fadeOutMs && trimInMs == o.trimInMs && trimOutMs == o.trimOutMs;
    }
    bool isTrimmed() const { return trimInMs > 0 || trimOutMs >= 0; }
    double trimmedSeconds (double seconds) const { return qn::trimmedSeconds (seconds, trimInMs, trimOutMs); }
    bool isDefault() const { return *this == CueSettings {}; }
};

// The points as they may be kept: in from 0 to a day, out after it (or -1).
CueSettings withTrimInRange (CueSettings cue);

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
//   "trimin"  ms, 1 to a day
//   "trimout" ms, after "trimin" and up to a day (left out: the file's end)
using CueFields = std::array<std::pair<const char*, juce::String>, 7>;
CueFields cueFields (const CueSettings& cue);
// Read back through `field` (a name in, its text out): anything out of range or unknown reads
// as the default.
CueSettings readCueFields (const std::function<juce::String (const char* name)>& field);
} // namespace qn
