#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

#include "engine/relink/Fingerprint.h"
#include "engine/relink/FolderSearch.h"

namespace qn
{
// A pad whose file is not where the pad last found it.
struct MissingFile
{
    int pad = 0;
    // Where it was, as the session or preset says.
    juce::String path;
    // Its print, where the session or preset kept one.
    std::optional<Fingerprint> print;
};

// What a search found for the missing pads.
struct FoundFiles
{
    struct Found
    {
        int pad;
        juce::File file;
        // The candidate's print as read in the search (none when it could not be read).
        std::optional<Fingerprint> print;
    };
    // Files with the pad's name and its print: the very file, to load at once.
    std::vector<Found> same;
    // Files with the pad's name that are not known to be the same (another print, or a pad
    // with none): loaded only when the user says so. At most one per pad, and none for a pad
    // in `same`.
    std::vector<Found> similar;
    FolderSearch::Outcome search;
};

// Searches `folder` and its subfolders for the missing pads' files by name (ASCII letters in
// either case), and tells the same files from similar ones by their prints. Stops early once
// every pad has its file. Any thread but the audio thread: a worker's, in use.
FoundFiles findMissingFiles (const juce::File& folder, const std::vector<MissingFile>& missing,
                             const std::function<bool (int64_t entriesSeen)>& keepGoing);
} // namespace qn
