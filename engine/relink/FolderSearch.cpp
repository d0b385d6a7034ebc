#include "engine/relink/FolderSearch.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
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

bool isDotOrDotDot (const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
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
    // Each real folder by device and inode: links to a folder already read (a loop, or two
    // links to one place) are not read again.
    std::set<std::pair<dev_t, ino_t>> read;
    std::vector<OpenFolder> toRead { { folder.getFullPathName().toStdString(), 0 } };

    while (! toRead.empty())
    {
        const auto current = std::move (toRead.back());
        toRead.pop_back();

        auto* dir = ::opendir (current.path.c_str());
        if (dir == nullptr)
        {
            ++outcome.foldersSkipped;
            continue;
        }
        struct stat self {};
        if (::fstat (::dirfd (dir), &self) != 0 || ! read.insert ({ self.st_dev, self.st_ino }).second)
        {
            ::closedir (dir);
            continue;
        }

        while (const auto* entry = ::readdir (dir))
        {
            if (isDotOrDotDot (entry->d_name))
                continue;
            if (++outcome.entriesSeen % entriesPerReport == 0 && keepGoing && ! keepGoing (outcome.entriesSeen))
            {
                outcome.stopped = true;
                ::closedir (dir);
                return outcome;
            }

            auto path = current.path + (current.path.back() == '/' ? "" : "/") + entry->d_name;
            auto type = entry->d_type;
            // A link, or a file system that does not say: ask what the path leads to now. A
            // link that leads nowhere, or an entry gone meanwhile, is passed over.
            if (type == DT_LNK || type == DT_UNKNOWN)
            {
                struct stat target {};
                if (::stat (path.c_str(), &target) != 0)
                    continue;
                type = S_ISDIR (target.st_mode) ? DT_DIR : S_ISREG (target.st_mode) ? DT_REG : DT_UNKNOWN;
            }

            if (type == DT_DIR)
            {
                if (current.depth < maxDepth)
                    toRead.push_back ({ std::move (path), current.depth + 1 });
            }
            else if (type == DT_REG && wanted (entry->d_name))
            {
                // The framework names files in UTF-8: a path that is not cannot be opened by it.
                if (juce::CharPointer_UTF8::isValidString (path.c_str(), (int) path.size()))
                    found (juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size())));
                else
                    ++outcome.filesUnusable;
            }
        }
        ::closedir (dir);
    }
    if (keepGoing && ! keepGoing (outcome.entriesSeen))
        outcome.stopped = true;
    return outcome;
}
} // namespace qn
