#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "engine/loading/DecodePool.h"
#include "engine/loudness/Loudness.h"
#include "engine/pads/PadBank.h"

namespace qn
{
// One file being decoded and measured by a worker. The message thread reads its progress,
// and its result once `done` is set.
struct LoadJob
{
    LoadJob (juce::File f, std::optional<StoredLoudness> known, std::optional<Fingerprint> knownPrint = {}, bool sameOnly = false)
        : file (std::move (f)), stored (std::move (known)), print (std::move (knownPrint)), mustMatch (sameOnly)
    {
    }

    const juce::File file;
    // A measurement kept with the file's name, trusted only if it belongs to the file as it is.
    const std::optional<StoredLoudness> stored;
    // The print kept with the file's name; with `mustMatch`, a file that decodes to another
    // print fails.
    const std::optional<Fingerprint> print;
    const bool mustMatch;
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> cancelled { false };
    std::atomic<bool> done { false };
    // Written by the worker before `done`; null when the file could not be decoded.
    std::shared_ptr<Sample> sample;
};

// Decodes files for pads in the background, measures their loudness, and puts each sample on
// its pad on the message thread, exactly as a load in the foreground does; until then the pad keeps what it
// holds. Two kinds of load:
//  - in order (a drop, the chooser): the files fill the pads from the first one on, in order,
//    up to the last pad of its page, and a file that fails does not use up a pad;
//  - onto a pad (a preset's file): a file that fails marks the pad missing;
//  - a relink (a missing pad's file found elsewhere): only a file with the pad's print lands,
//    and one that fails or differs leaves the pad as it was.
// Cancelling a pad (a newer load, a clear) drops its pending file; an in-order load that is
// cancelled at one of its pads, or swapped, keeps the pads its other files were heading for.
// Swapping two pads swaps their pending files.
// Message thread: everything here, and `onPlaced`. Worker threads: the decoding only. The
// pads change under `padsLock`, which the host's state calls also take from their thread.
class PadLoader : private juce::AsyncUpdater
{
public:
    PadLoader (juce::AudioFormatManager& formats, PadBank& pads, juce::CriticalSection& padsLock);
    // Stops the decoding in progress (between two blocks) and waits for it.
    ~PadLoader() override;

    void loadInOrder (int firstPad, const juce::Array<juce::File>& files);
    void loadOnto (int pad, const juce::File& file, std::optional<StoredLoudness> stored = {}, std::optional<Fingerprint> print = {});
    // With a print, only a file that decodes to it lands; without, any file that decodes.
    void relinkOnto (int pad, const juce::File& file, std::optional<Fingerprint> print);
    void cancel (int pad);
    void cancelAll();
    void swap (int a, int b);

    // 0 to 1 while a file is on its way to the pad (decoded, then measured); negative otherwise.
    float progress (int pad) const;
    // The file a preset is bringing to the pad; empty when none is. (A drop's files have no
    // pad for sure until the files before them have decoded.)
    juce::String pendingPresetPath (int pad) const;
    // The print a preset keeps with that file; none when it keeps none, or no file is pending.
    std::optional<Fingerprint> pendingPresetPrint (int pad) const;
    bool isBusy() const { return ! loads.empty(); }

    // Any thread: the rate files are converted to as they decode (the host's); 0, the default,
    // leaves each at its own. A decode already past its start keeps the rate it began with.
    void convertTo (double rate) noexcept { targetRate.store (rate); }

    // Told of each pad that received a file of an in-order load, after the pads changed.
    std::function<void (int pad)> onPlaced;
    // Told, under the pads' lock, of each pad an in-order load is about to put a file on,
    // before the audio thread can see the file.
    std::function<void (int pad)> onReplacing;
    // Told after loads that were done were dealt with, whatever they did to the pads.
    std::function<void()> onLanded;

private:
    // Files heading for consecutive pads from `nextPad` (in order), or one file for one pad.
    struct Load
    {
        int nextPad = 0;
        // An in-order load fills no pad from here on: the end of the page it began on.
        int endPad = numPads;
        bool inOrder = false;
        bool missingOnFailure = false;
        // Its pads are told to onPlaced (a drop's, even once split up).
        bool told = false;
        std::deque<std::shared_ptr<LoadJob>> started;
        std::deque<std::shared_ptr<LoadJob>> waiting;
    };

    void handleAsyncUpdate() override;
    void startOne (int pad, std::shared_ptr<LoadJob> job, bool missingOnFailure);
    void start (Load& load);
    bool deliver (Load& load, std::vector<int>& placed);
    void splitUp (std::list<Load>::iterator load);
    std::list<Load>::iterator loadAt (int pad);
    const LoadJob* jobAt (int pad) const;

    juce::AudioFormatManager& formats;
    PadBank& pads;
    juce::CriticalSection& padsLock;
    std::list<Load> loads;
    std::atomic<double> targetRate { 0.0 };
    // Long files' outlines, made after their pads are ready; false once the loader ends.
    void outlineLater (const std::shared_ptr<Sample>& sample);
    std::shared_ptr<std::atomic<bool>> outlining = std::make_shared<std::atomic<bool>> (true);
    // Declared last: it waits for the running decodes before anything they use goes.
    DecodePool::Jobs workers;

    JUCE_DECLARE_NON_COPYABLE (PadLoader)
};
} // namespace qn
