#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace qn
{
// Walks a folder the user chose, and every folder under it, for files by name. Any thread but
// the audio thread; one call runs on the caller's thread.
//
// Bounded and safe on any tree: each real folder is read once however many links lead to it
// (no symlink loop runs forever), a folder that cannot be read or vanishes is skipped, names
// are compared as bytes (any encoding), nothing is written, and only what lies under the
// chosen folder is read, or what a symlink inside it points to.
struct FolderSearch
{
    // Told of a file's name (its bytes, as the folder holds them); true when it is wanted.
    std::function<bool (const char* name)> wanted;
    // Told of each wanted file found, with its full path.
    std::function<void (const juce::File& file)> found;
    // Told now and then of the entries seen so far; false stops the search.
    std::function<bool (int64_t entriesSeen)> keepGoing;
    // Folders deeper than this under the chosen one are not entered.
    int maxDepth = 64;

    struct Outcome
    {
        int64_t entriesSeen = 0;
        // Folders that could not be read (no permission, vanished, a path too long).
        int foldersSkipped = 0;
        // Wanted files whose path cannot be opened by name here (a folder's name that is not
        // UTF-8 on its way).
        int filesUnusable = 0;
        bool stopped = false;
    };
    Outcome run (const juce::File& folder) const;
};

// A file name folded for comparing: ASCII letters in lower case, every other byte as it is,
// so that "Kick.WAV" finds "kick.wav" and a name in any encoding survives unchanged.
std::string foldName (const char* name);
} // namespace qn
