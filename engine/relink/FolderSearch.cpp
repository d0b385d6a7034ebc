#include "engine/relink/FolderSearch.h"

#include "engine/platform/FolderReader.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qn
{
namespace
{
// How many entries go by between two questions to keepGoing.
constexpr int64_t entriesPerReport = 4096;

struct OpenFolder
{
    std::string path;
    int depth;
};

std::string joined (const std::string& folder, const std::string& name)
{
    return folder + (folder.back() == FolderReader::separator ? "" : std::string (1, FolderReader::separator)) + name;
}
} // namespace

std::string foldName (const char* name)
{
    std::string folded (name);
    for (auto& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return folded;
}

FolderSearch::Outcome FolderSearch::run (const juce::File& folder) const
{
    Outcome outcome;
    // Each real folder once: links to a folder already read (a loop, or two links to one
    // place) are not read again.
    std::set<std::pair<uint64_t, uint64_t>> read;
    std::vector<OpenFolder> toRead { { folder.getFullPathName().toStdString(), 0 } };
    std::string name;

    while (! toRead.empty())
    {
        const auto current = std::move (toRead.back());
        toRead.pop_back();

        const auto dir = FolderReader::open (current.path);
        if (dir == nullptr)
        {
            ++outcome.foldersSkipped;
            continue;
        }
        std::pair<uint64_t, uint64_t> id;
        if (! dir->identity (id) || ! read.insert (id).second)
            continue;

        auto kind = FolderReader::Kind::other;
        while (dir->next (name, kind))
        {
            if (++outcome.entriesSeen % entriesPerReport == 0 && keepGoing && ! keepGoing (outcome.entriesSeen))
            {
                outcome.stopped = true;
                return outcome;
            }

            if (kind == FolderReader::Kind::folder)
            {
                if (current.depth < maxDepth)
                    toRead.push_back ({ joined (current.path, name), current.depth + 1 });
            }
            else if (kind == FolderReader::Kind::file && wanted (name.c_str()))
            {
                const auto path = joined (current.path, name);
                // The framework names files in UTF-8: a path that is not cannot be opened by it.
                if (juce::CharPointer_UTF8::isValidString (path.c_str(), (int) path.size()))
                    found (juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size())));
                else
                    ++outcome.filesUnusable;
            }
        }
    }
    if (keepGoing && ! keepGoing (outcome.entriesSeen))
        outcome.stopped = true;
    return outcome;
}
} // namespace qn
