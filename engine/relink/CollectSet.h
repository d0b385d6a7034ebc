#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/platform/NewFile.h"
#include "engine/state/PresetFile.h"

namespace qn
{
// Collecting a set: a copy of every pad's file in one folder, beside a preset that names them
// relative to itself, so that the folder can travel and be opened from anywhere. Any thread
// but the audio thread; one call runs on the caller's thread (a worker's, in use).
//
// Copies take names that FAT and exFAT sticks accept too (what they refuse becomes "_"). Never
// overwrites: a name already in the folder, or used by another pad's file, in any case, gets
// " (2)", " (3)", ... before its extension. Each copy is written under a hidden name and given
// its own name only once whole (and keeps the original's modification time, so that a stored
// loudness stays valid; the preset keeps the time as the disk stored it). When anything fails or the user stops it, every file this collect
// wrote is removed again and the folder is as it was; the originals are only ever read.
struct CollectSet
{
    // Writes bytes to a file being copied; false on failure with errno telling why. The
    // tests put one in place that fails as a full disk does.
    using WriteBytes = std::function<bool (NewFile& file, const char* data, size_t size)>;

    // The preset's name (and its file's, as far as a file name allows).
    juce::String name;
    // The pads as a preset keeps them, each file by its full path. A missing pad keeps its
    // path in the preset and is not copied.
    struct Pad
    {
        PresetPad preset;
        bool missing = false;
    };
    std::vector<Pad> pads;
    // Told of the share copied so far (0 to 1); false stops and undoes the collect.
    std::function<bool (double)> progress;
    WriteBytes write;

    struct Outcome
    {
        bool done = false;
        bool stopped = false;
        juce::File preset;
        int filesCopied = 0;
        int padsLeftOut = 0;
        // What went wrong, for the user; empty when done or stopped.
        juce::String problem;
    };
    Outcome run (const juce::File& folder) const;
};
} // namespace qn
