#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace qn
{
// Where a show's files went: a folder that now lies elsewhere, learnt from a file found again
// ("/media/old/show/a.wav" found as "/home/me/show/a.wav" moves "/media/old" to "/home/me"),
// so that the show's other files are looked for at the same place under the new folder.
struct FolderMove
{
    juce::String from, to;

    // The move that takes `before` to `after`: the folders above the part of the two paths
    // that ends alike (the file's name at least). None when the names differ, or the paths
    // are the same.
    static std::optional<FolderMove> between (const juce::String& before, const juce::String& after);
    // Where `path` would be after the move; none when it does not lie under `from`.
    std::optional<juce::String> apply (const juce::String& path) const;

    bool operator== (const FolderMove& o) const { return from == o.from && to == o.to; }
};

// The moves learnt in a session, the latest first, a few at most. Message thread.
class FolderMoves
{
public:
    static constexpr int most = 8;

    void learn (const FolderMove& move);
    // Where a file that is not at `path` may be now, the latest move first.
    juce::StringArray placesFor (const juce::String& path) const;
    const std::vector<FolderMove>& list() const { return moves; }

private:
    std::vector<FolderMove> moves;
};
} // namespace qn
