#pragma once

#include <juce_core/juce_core.h>

// Everything a pad's tile shows: the window draws a tile from it, and redraws the tile only
// when it differs from what the tile showed.
struct TileLook
{
    juce::String name;
    bool missing = false;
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

    bool hasContent() const { return name.isNotEmpty() || missing; }

    bool operator== (const TileLook& other) const
    {
        return name == other.name && missing == other.missing && playing == other.playing
               && barWidth == other.barWidth && info == other.info && loadingPercent == other.loadingPercent
               && selected == other.selected
               && gripBright == other.gripBright && clearHovered == other.clearHovered
               && dropHovered == other.dropHovered && dragSource == other.dragSource && dragTarget == other.dragTarget;
    }
    bool operator!= (const TileLook& other) const { return ! (*this == other); }
};
