#include "engine/decode/ChunkReader.h"

#include <algorithm>

namespace qn
{
bool ChunkReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                               juce::int64 startSampleInFile, int numSamples)
{
    if (startSampleInFile != position && ! seekTo (startSampleInFile))
        return false;

    int done = 0;
    while (done < numSamples)
    {
        if (ready == taken && ! decodeMore())
            break;
        const auto count = std::min (numSamples - done, ready - taken);
        for (int c = 0; c < numDestChannels; ++c)
            if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                std::copy_n (held[(size_t) std::min (c, (int) numChannels - 1)].data() + taken, count,
                             dest + startOffsetInDestBuffer + done);
        taken += count;
        done += count;
        position += count;
    }
    if (done < numSamples)
        soundEnd = position;
    for (int c = 0; c < numDestChannels; ++c)
        if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
            std::fill (dest + startOffsetInDestBuffer + done, dest + startOffsetInDestBuffer + numSamples, 0.0f);
    position += numSamples - done;
    return true;
}

bool ChunkReader::decodeMore()
{
    held.resize (numChannels);
    ready = taken = 0;
    int frames = 0;
    if (! nextChunk (held, frames))
        return false;
    ready = std::max (frames, 0);
    return true;
}

bool ChunkReader::seekTo (juce::int64 target)
{
    if (target < position)
    {
        if (! rewind())
            return false;
        ready = taken = 0;
        position = 0;
    }
    while (position < target)
    {
        if (ready == taken && ! decodeMore())
            return false;
        const auto skip = (int) std::min<juce::int64> (target - position, ready - taken);
        taken += skip;
        position += skip;
    }
    return true;
}
} // namespace qn
