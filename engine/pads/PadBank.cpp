#include "engine/pads/PadBank.h"

#include "engine/state/PathNames.h"

// Pad contents change here, outside the audio thread. The audio thread sees a change through
// the changed flags or the swap queue; the lock is held only for pointer exchanges.

namespace qn
{
void PadBank::replaceSample (int pad, std::shared_ptr<const Sample> sample)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (samples[(size_t) pad], sample);
    }
    changed[(size_t) pad] = true;
    // The previous sample is dropped here, outside the lock; the pool still holds it.
    sample.reset();
}

void PadBank::publish (int pad, std::shared_ptr<Sample> sample, const juce::File& file)
{
    releasePool.keep (sample);
    const auto seconds = sample->frames() / sample->sampleRate;
    replaceSample (pad, std::move (sample));

    auto& c = contents[(size_t) pad];
    c.name = file.getFileNameWithoutExtension();
    c.path = file.getFullPathName();
    c.seconds = seconds;
    c.missing = false;
    noteWhatIsHeld (pad);

    releasePool.releaseUnused();
}

void PadBank::clear (int pad)
{
    replaceSample (pad, nullptr);
    contents[(size_t) pad] = {};
    noteWhatIsHeld (pad);
    releasePool.releaseUnused();
}

void PadBank::markMissing (int pad, const juce::String& path, const std::optional<Fingerprint>& print)
{
    clear (pad);
    auto& c = contents[(size_t) pad];
    c.name = fileStemOfPath (path);
    c.path = path;
    c.missing = true;
    c.print = print;
    noteWhatIsHeld (pad);
}

void PadBank::swap (int a, int b)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (samples[(size_t) a], samples[(size_t) b]);
        // A change not yet seen by the audio thread travels with the content it concerns.
        const bool changedA = changed[(size_t) a].load();
        changed[(size_t) a] = changed[(size_t) b].load();
        changed[(size_t) b] = changedA;
        // With the queue full the pads still change places; their voices do not.
        if (swapCount < (int32_t) swapQueue.size())
            swapQueue[(size_t) swapCount++] = { a, b };
    }

    std::swap (contents[(size_t) a], contents[(size_t) b]);
    noteWhatIsHeld (a);
    noteWhatIsHeld (b);
}

void PadBank::noteWhatIsHeld (int pad)
{
    const auto& c = contents[(size_t) pad];
    held[(size_t) pad].store (c.missing ? Holds::missingFile : c.name.isNotEmpty() ? Holds::file : Holds::nothing,
                              std::memory_order_relaxed);
}

const PadContent& PadBank::content (int pad) const
{
    return contents[(size_t) pad];
}

std::shared_ptr<const Sample> PadBank::sample (int pad) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return samples[(size_t) pad];
}

bool PadBank::hasUnseenChange (int pad) const
{
    return changed[(size_t) pad].load();
}

void PadBank::releaseUnused() const
{
    releasePool.releaseUnused();
}

size_t PadBank::samplesKept() const
{
    return releasePool.size();
}

bool PadBank::takeChanges (PadChanges& changes) noexcept QN_NONBLOCKING
{
    const juce::SpinLock::ScopedTryLockType tryLock (lock);
    if (! tryLock.isLocked())
        return false;

    for (int32_t k = 0; k < swapCount; ++k)
        changes.swaps[(size_t) k] = swapQueue[(size_t) k];
    changes.swapCount = swapCount;
    swapCount = 0;

    // Taken under the lock, after the exchanges, as one consistent view of the pads: a change
    // racing with an exchange can neither leave a removed sample playing nor stop a voice
    // that was not changed.
    for (size_t i = 0; i < (size_t) numPads; ++i)
    {
        changes.changed[i] = takeRequest (changed[i]);
        if (changes.changed[i])
            changes.current[i] = samples[i];
    }
    return true;
}

bool PadBank::trySample (int pad, std::shared_ptr<const Sample>& out) noexcept QN_NONBLOCKING
{
    const juce::SpinLock::ScopedTryLockType tryLock (lock);
    if (! tryLock.isLocked())
        return false;
    out = samples[(size_t) pad];
    return true;
}
} // namespace qn
