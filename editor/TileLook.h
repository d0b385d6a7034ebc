#pragma once

#include <juce_core/juce_core.h>

#include <tuple>

namespace qn
{
// Everything a pad's tile shows: the window draws a tile from it, and redraws the tile only
// when it differs from what the tile showed.
struct TileLook
{
    juce::String name;
    bool missing = false;
    // A search is looking for the missing file.
    bool searching = false;
    bool playing = false;
    // The progress bar in whole pixels: a long file moves it less than a pixel in most ticks.
    int barWidth = 0;
    // The time and the switches under the name, as shown.
    juce::String info;
    // How much of a file on its way to the pad is decoded, in whole percent; -1 when none is.
    int loadingPercent = -1;
    bool selected = false;
    bool gripBright = false;
    bool clearHovered = false;
    bool dropHovered = false;
    bool dragSource = false;
    bool dragTarget = false;
    // The key that fires the pad while the keys play the pads, or empty.
    juce::String key;
    // The cue's colour (0 none, 1 to 8).
    int colour = 0;
    // In its last seconds: the tile flashes, lit in every other half of a second.
    bool warningLit = false;

    bool hasContent() const { return name.isNotEmpty() || missing; }

    // Every field, in order: a field added to the struct and not here fails to compile, so no
    // change of a tile can go unseen.
    auto fields() const
    {
        const auto& [n, m, se, p, b, i, l, s, g, c, d, ds, dt, k, co, w] = *this;
        return std::tie (n, m, se, p, b, i, l, s, g, c, d, ds, dt, k, co, w);
    }

    bool operator== (const TileLook& other) const { return fields() == other.fields(); }
    bool operator!= (const TileLook& other) const { return ! (*this == other); }
};
} // namespace qn
