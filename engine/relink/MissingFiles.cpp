#include "engine/relink/MissingFiles.h"

#include "engine/state/PathNames.h"

#include <algorithm>
#include <map>
#include <string>

namespace qn
{
FoundFiles findMissingFiles (const juce::File& folder, const std::vector<MissingFile>& missing,
                             const std::function<bool (int64_t entriesSeen)>& keepGoing)
{
    FoundFiles result;
    // The pads that want each folded name: two pads may have held files of one name.
    std::map<std::string, std::vector<const MissingFile*>> byName;
    for (const auto& file : missing)
        byName[foldName (fileNameOfPath (file.path).toRawUTF8())].push_back (&file);

    std::vector<int> settled;
    const auto isSettled = [&settled] (int pad) { return std::find (settled.begin(), settled.end(), pad) != settled.end(); };
    const auto similarFor = [&result] (int pad)
    {
        return std::find_if (result.similar.begin(), result.similar.end(), [pad] (const auto& f) { return f.pad == pad; });
    };

    FolderSearch search;
    search.wanted = [&byName] (const char* name) { return byName.count (foldName (name)) > 0; };
    search.found = [&] (const juce::File& candidate)
    {
        const auto print = fingerprintOfFile (candidate);
        for (const auto* pad : byName[foldName (candidate.getFileName().toRawUTF8())])
        {
            if (isSettled (pad->pad))
                continue;
            if (print.has_value() && pad->print.has_value() && pad->print->sameFile (*print))
            {
                if (auto similar = similarFor (pad->pad); similar != result.similar.end())
                    result.similar.erase (similar);
                result.same.push_back ({ pad->pad, candidate, print });
                settled.push_back (pad->pad);
            }
            else if (print.has_value() && similarFor (pad->pad) == result.similar.end())
            {
                result.similar.push_back ({ pad->pad, candidate, print });
            }
        }
    };
    search.keepGoing = [&] (int64_t seen)
    {
        // Every pad has its very file: the rest of the tree cannot add anything.
        return settled.size() < missing.size() && (! keepGoing || keepGoing (seen));
    };
    result.search = search.run (folder);
    // Stopped because everything was found is not stopped by the user.
    if (settled.size() == missing.size())
        result.search.stopped = false;
    return result;
}
} // namespace qn
