#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "engine/Realtime.h"
#include "engine/pads/Sample.h"
#include "engine/pads/SampleReleasePool.h"

struct PadBankProbe;

namespace qn
{
// What a pad holds, as the window shows it. A missing pad keeps the name and path of the file
// it could not load, and no sample.
struct PadContent
{
    juce::String name;
    juce::String path;
    bool missing = false;
    double seconds = 0.0;
    // A missing file's print, where the session or preset kept one.
    std::optional<Fingerprint> print;
};

// What the audio thread learns of the pads at the start of a block, all taken at one moment.
// Filled in by takeChanges: only the first swapCount swaps, and the current sample of the
// changed pads, are written (the audio thread reads no more, and clears no more, per block).
struct PadChanges
{
    static constexpr int maxSwaps = 8;
    std::array<std::pair<int32_t, int32_t>, maxSwaps> swaps;
    int32_t swapCount = 0;
    // Pads whose sample was replaced or removed since the last block.
    std::array<bool, numPads> changed;
    // The sample each changed pad publishes now, held so that a voice may go on in it (never
    // its last holder: the release pool keeps every published sample).
    std::array<std::shared_ptr<const Sample>, numPads> current;
};

// The sixteen pads' contents and the samples they publish to the audio thread.
// Message thread (or the host's state thread): publish, clear, markMissing, swap, content,
// sample, releaseUnused. Audio thread: takeChanges, trySample. Any thread: holds. The lock is
// held only for pointer exchanges, and the audio thread only ever tries it.
class PadBank
{
public:
    enum class Holds : uint8_t { nothing, file, missingFile };
    // What the pad holds, without a lock: for the lights of a MIDI controller.
    Holds holds (int pad) const noexcept QN_NONBLOCKING { return held[(size_t) pad].load (std::memory_order_relaxed); }

    // Puts a decoded sample on the pad, named after the file it came from.
    void publish (int pad, std::shared_ptr<Sample> sample, const juce::File& file);
    void clear (int pad);
    // Empties the pad but keeps the name and path of a file that could not be loaded.
    void markMissing (int pad, const juce::String& path, const std::optional<Fingerprint>& print = {});
    // Exchanges two pads' contents; voices follow when the audio thread takes the change.
    void swap (int a, int b);

    const PadContent& content (int pad) const;
    std::shared_ptr<const Sample> sample (int pad) const;
    // True while a change of the pad's sample waits for the audio thread.
    bool hasUnseenChange (int pad) const;

    // Frees the samples that neither a pad nor a voice holds any more.
    void releaseUnused() const;
    size_t samplesKept() const;

    // audio thread: false, with nothing taken, while the lock is busy; the changes wait a block.
    bool takeChanges (PadChanges& changes) noexcept QN_NONBLOCKING;
    // audio thread: the pad's sample (null for an empty pad); false while the lock is busy.
    bool trySample (int pad, std::shared_ptr<const Sample>& out) noexcept QN_NONBLOCKING;

private:
    friend struct ::PadBankProbe;

    void replaceSample (int pad, std::shared_ptr<const Sample> sample);

    void noteWhatIsHeld (int pad);

    std::array<PadContent, numPads> contents;
    std::array<std::atomic<Holds>, numPads> held {};
    std::array<std::shared_ptr<const Sample>, numPads> samples;
    std::array<std::atomic<bool>, numPads> changed {};
    std::array<std::pair<int32_t, int32_t>, PadChanges::maxSwaps> swapQueue {};
    int32_t swapCount = 0;
    mutable juce::SpinLock lock;
    // Holds every published sample so that only the message thread ever frees one.
    mutable SampleReleasePool releasePool;
};
} // namespace qn
