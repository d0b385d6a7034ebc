#include "engine/show/Show.h"

#include "engine/state/PathNames.h"

namespace qn
{
// Finding missing files again (a search, a file the user picks, the moves learnt from either)
// and collecting the set into a folder that travels.

std::optional<Fingerprint> Show::padPrint (int pad) const
{
    if (loader.pendingPresetPath (pad).isNotEmpty())
        return loader.pendingPresetPrint (pad);
    const auto& content = padBank.content (pad);
    if (content.missing)
        return content.print;
    const auto sample = padBank.sample (pad);
    if (sample == nullptr || sample->print.bytes < 0)
        return std::nullopt;
    return sample->print;
}

int Show::missingPads() const
{
    int count = 0;
    for (int k = 0; k < numPads; ++k)
        if (padBank.content (k).missing)
            ++count;
    return count;
}

std::optional<juce::File> Show::lookAround (const juce::String& path, const std::optional<Fingerprint>& print,
                                                     const juce::StringArray& folders) const
{
    // Without a print nothing found could be told from another file of the same name.
    if (! print.has_value() || ! juce::File::isAbsolutePath (path))
        return std::nullopt;
    auto places = moves.placesFor (path);
    const auto name = fileNameOfPath (path);
    for (const auto& folder : folders)
        places.addIfNotAlreadyThere (juce::File (folder).getChildFile (name).getFullPathName());
    for (const auto& place : places)
    {
        const juce::File candidate (place);
        if (place == path || ! candidate.existsAsFile())
            continue;
        if (const auto found = fingerprintOfFile (candidate); found.has_value() && print->sameFile (*found))
            return candidate;
    }
    return std::nullopt;
}

void Show::markMissingOrFollow (int pad, const juce::String& path, const std::optional<Fingerprint>& print,
                                         const juce::StringArray& folders)
{
    const juce::ScopedLock hold (padsLock);
    markPadMissing (pad, path, print);
    if (const auto found = lookAround (path, print, folders))
        loader.relinkOnto (pad, *found, print);
}

int Show::followMove (const juce::String& before, const juce::File& found)
{
    const auto move = FolderMove::between (before, found.getFullPathName());
    if (! move.has_value())
        return 0;
    moves.learn (*move);

    int followed = 0;
    const juce::ScopedLock hold (padsLock);
    for (int k = 0; k < numPads; ++k)
    {
        const auto& content = padBank.content (k);
        if (! content.missing || loader.progress (k) >= 0.0f)
            continue;
        if (const auto place = lookAround (content.path, content.print, {}))
        {
            loader.relinkOnto (k, *place, content.print);
            ++followed;
        }
    }
    return followed;
}

bool Show::relink (const juce::File& folder)
{
    if (fileTask.isRunning() || ! folder.isDirectory())
        return false;
    std::vector<MissingFile> missing;
    {
        const juce::ScopedLock hold (padsLock);
        for (int k = 0; k < numPads; ++k)
        {
            const auto& content = padBank.content (k);
            if (content.missing && juce::File::isAbsolutePath (content.path))
                missing.push_back ({ k, content.path, content.print });
        }
    }
    if (missing.empty())
        return false;

    searchedPads = {};
    for (const auto& file : missing)
        searchedPads[(size_t) file.pad] = true;
    searched = 0;
    work = FileWork::searching;
    auto found = std::make_shared<FoundFiles>();
    fileTask.start ([this, folder, missing, found] (const std::atomic<bool>& stopAsked)
                    {
                        *found = findMissingFiles (folder, missing, [this, &stopAsked] (int64_t seen)
                                                       {
                                                           searched = seen;
                                                           return ! stopAsked.load();
                                                       });
                        searched = found->search.entriesSeen;
                    },
                    [this, missing, found]
                    {
                        work = FileWork::none;
                        searchedPads = {};
                        RelinkReport report;
                        report.search = found->search;
                        // A pad changed meanwhile (cleared, loaded, relinked) is left as it is now.
                        const auto stillMissing = [this, &missing] (int pad)
                        {
                            const auto& content = padBank.content (pad);
                            return content.missing && std::any_of (missing.begin(), missing.end(), [&] (const auto& m)
                                                                   { return m.pad == pad && m.path == content.path; });
                        };
                        std::vector<std::pair<juce::String, juce::File>> learnt;
                        {
                            const juce::ScopedLock hold (padsLock);
                            for (const auto& same : found->same)
                            {
                                if (! stillMissing (same.pad))
                                    continue;
                                learnt.emplace_back (padBank.content (same.pad).path, same.file);
                                loader.relinkOnto (same.pad, same.file, padBank.content (same.pad).print);
                                ++report.relinked;
                            }
                        }
                        for (const auto& [before, after] : learnt)
                            report.relinked += followMove (before, after);
                        for (const auto& similar : found->similar)
                            if (stillMissing (similar.pad) && loader.progress (similar.pad) < 0.0f)
                                report.similar.push_back (similar);
                        relinkReport = std::move (report);
                    });
    return true;
}

void Show::relinkPadTo (int pad, const juce::File& file)
{
    if ((unsigned) pad >= (unsigned) numPads || ! file.existsAsFile())
        return;
    const juce::ScopedLock hold (padsLock);
    const auto& content = padBank.content (pad);
    const auto before = content.path;
    const auto print = content.print;
    const auto found = fingerprintOfFile (file);
    const auto same = content.missing && print.has_value() && found.has_value() && print->sameFile (*found);
    // The user's choice is loaded whatever it holds; only the very file teaches a move.
    loader.relinkOnto (pad, file, same ? print : std::nullopt);
    if (same)
        followMove (before, file);
}

void Show::loadSimilar (const std::vector<FoundFiles::Found>& confirmed)
{
    const juce::ScopedLock hold (padsLock);
    for (const auto& file : confirmed)
        if ((unsigned) file.pad < (unsigned) numPads && padBank.content (file.pad).missing)
            loader.relinkOnto (file.pad, file.file, std::nullopt);
}

bool Show::collect (const juce::File& folder)
{
    if (fileTask.isRunning())
        return false;
    CollectSet set;
    set.name = currentPreset.isNotEmpty() ? currentPreset : folder.getFileName();
    {
        const juce::ScopedLock hold (padsLock);
        for (const auto& pad : presetPads())
            set.pads.push_back ({ pad, padBank.content (pad.pad).missing });
    }
    if (set.pads.empty())
        return false;

    collected = 0.0;
    work = FileWork::collecting;
    auto outcome = std::make_shared<CollectSet::Outcome>();
    fileTask.start ([this, set, folder, outcome] (const std::atomic<bool>& stopAsked) mutable
                    {
                        set.progress = [this, &stopAsked] (double share)
                        {
                            collected = share;
                            return ! stopAsked.load();
                        };
                        *outcome = set.run (folder);
                    },
                    [this, outcome]
                    {
                        work = FileWork::none;
                        collectReport = *outcome;
                    });
    return true;
}
} // namespace qn
