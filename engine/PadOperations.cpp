#include "engine/Processor.h"
#include "engine/SampleDecoder.h"

// Pad contents change here, outside the audio thread. The audio thread sees a change
// through padChanged or the swap queue; padLock is held only for pointer exchanges.

bool PadsProcessor::loadPad (int pad, const juce::File& file)
{
    if ((unsigned) pad > 15u)
        return false;

    auto sample = std::make_shared<Sample>();
    if (! qn::decodeWholeFile (formats, file, sample->buffer, sample->sampleRate))
        return false;

    releasePool.keep (sample);
    const auto frames = sample->buffer.getNumSamples() - 2;
    const auto rate = sample->sampleRate;
    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        std::swap (padSample[(size_t) pad], sample);
    }
    padChanged[(size_t) pad] = true;

    padName[(size_t) pad] = file.getFileNameWithoutExtension();
    padPath[(size_t) pad] = file.getFullPathName();
    padSeconds[(size_t) pad] = frames / rate;
    padMissing[(size_t) pad] = false;

    sample.reset();
    releasePool.releaseUnused();
    return true;
}

bool PadsProcessor::loadPadFromPath (int pad, const juce::String& path)
{
    // Stored paths are absolute; anything else would be taken relative to the host's folder.
    return juce::File::isAbsolutePath (path) && loadPad (pad, juce::File (path));
}

void PadsProcessor::clearPad (int pad)
{
    std::shared_ptr<Sample> previous;
    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        std::swap (padSample[(size_t) pad], previous);
    }
    padChanged[(size_t) pad] = true;

    padName[(size_t) pad].clear();
    padPath[(size_t) pad].clear();
    padSeconds[(size_t) pad] = 0.0;
    padMissing[(size_t) pad] = false;

    previous.reset();
    releasePool.releaseUnused();
}

void PadsProcessor::markPadMissing (int pad, const juce::String& path)
{
    clearPad (pad);
    padName[(size_t) pad] = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
    padPath[(size_t) pad] = path;
    padMissing[(size_t) pad] = true;
}

void PadsProcessor::swapPads (int a, int b)
{
    {
        const juce::SpinLock::ScopedLockType sl (padLock);
        std::swap (padSample[(size_t) a], padSample[(size_t) b]);
        // A change not yet seen by the audio thread travels with the content it concerns.
        const bool changedA = padChanged[(size_t) a].load();
        padChanged[(size_t) a] = padChanged[(size_t) b].load();
        padChanged[(size_t) b] = changedA;
        // With the queue full the pads still change places; their voices do not.
        if (swapCount < (int32_t) swapQueue.size())
            swapQueue[(size_t) swapCount++] = { a, b };
    }

    std::swap (padName[(size_t) a], padName[(size_t) b]);
    std::swap (padPath[(size_t) a], padPath[(size_t) b]);
    std::swap (padMissing[(size_t) a], padMissing[(size_t) b]);
    std::swap (padSeconds[(size_t) a], padSeconds[(size_t) b]);
}

void PadsProcessor::triggerPad (int pad)
{
    if ((unsigned) pad <= 15u)
        ++triggerCount[(size_t) pad];
}
