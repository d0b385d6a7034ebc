#include "engine/relink/FolderMoves.h"

#include <algorithm>

namespace qn
{
namespace
{
// Where the separator that ends the path's root stands: 0 in "/a", 2 in "C:\\a" (whose root
// the framework names "C:").
int rootSeparator (const juce::String& path)
{
    auto file = juce::File (path);
    for (auto up = file.getParentDirectory(); up != file; up = file.getParentDirectory())
        file = up;
    const auto& root = file.getFullPathName();
    return root.endsWithChar (juce::File::getSeparatorChar()) ? root.length() - 1 : root.length();
}
} // namespace

std::optional<FolderMove> FolderMove::between (const juce::String& before, const juce::String& after)
{
    if (! juce::File::isAbsolutePath (before) || ! juce::File::isAbsolutePath (after) || before == after)
        return std::nullopt;
    // Drop the parts the two paths end with alike, the file's name first; a folder at the top
    // (the root) is never dropped.
    const auto sep = juce::File::getSeparatorChar();
    const auto rootBefore = rootSeparator (before), rootAfter = rootSeparator (after);
    auto from = before, to = after;
    bool named = false;
    for (;;)
    {
        const auto a = from.lastIndexOfChar (sep), b = to.lastIndexOfChar (sep);
        if (a <= rootBefore || b <= rootAfter || from.substring (a) != to.substring (b))
            break;
        from = from.substring (0, a);
        to = to.substring (0, b);
        named = true;
    }
    if (! named || from == to)
        return std::nullopt;
    return FolderMove { from, to };
}

std::optional<juce::String> FolderMove::apply (const juce::String& path) const
{
    const auto sep = juce::File::getSeparatorString();
    // With the separator, "/media/old" does not match "/media/older/a.wav".
    if (! path.startsWith (from + sep))
        return std::nullopt;
    return to + path.substring (from.length());
}

void FolderMoves::learn (const FolderMove& move)
{
    // A move learnt again goes to the front instead of taking a second place.
    moves.erase (std::remove (moves.begin(), moves.end(), move), moves.end());
    moves.insert (moves.begin(), move);
    if ((int) moves.size() > most)
        moves.resize ((size_t) most);
}

juce::StringArray FolderMoves::placesFor (const juce::String& path) const
{
    juce::StringArray places;
    for (const auto& move : moves)
        if (const auto place = move.apply (path))
            places.addIfNotAlreadyThere (*place);
    return places;
}
} // namespace qn
