#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

#include "engine/Realtime.h"

namespace qn
{
// A key to the host's cycle that every plug-in in that cycle reads alike, so that the player
// and a listener can tell which of their blocks the host processed together, whichever it
// called first. From what the host says of each block: its time stamp of the cycle (strictly
// rising from block to block), else its position in samples while it advances by exactly the
// frames of the block before (a rolling transport). 0 when it says neither. The kind of value
// is part of the key, so that two plug-ins keyed by different things never match.
// Audio thread: all of it (reading the host's play head takes no lock and allocates nothing).
class HostCycleKeys
{
public:
    uint32_t next (juce::AudioPlayHead* playHead, int numFrames) noexcept QN_NONBLOCKING;
    // The same, from the values themselves (a test, or a host without a play head object).
    uint32_t next (const juce::Optional<uint64_t>& hostTimeNs, const juce::Optional<int64_t>& timeInSamples,
                   int numFrames) noexcept QN_NONBLOCKING;

private:
    uint64_t lastTimeNs = 0;
    bool timeKnown = false;
    int64_t lastSamples = 0;
    int lastFrames = 0;
    bool samplesKnown = false;
};
} // namespace qn
