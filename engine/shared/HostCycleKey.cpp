#include "engine/shared/HostCycleKey.h"

namespace qn
{
namespace
{
enum Kind : uint32_t { hostTime = 1, samples = 2 };

// The value's 64 bits mixed into 30 (splitmix64's finaliser), under the kind's two: two cycles
// a listener keeps at once never share a key but by a chance of one in a billion.
uint32_t keyOf (Kind kind, uint64_t value) noexcept
{
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ull;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebull;
    value ^= value >> 31;
    return ((uint32_t) kind << 30) | (uint32_t) (value & 0x3fffffffu);
}
} // namespace

uint32_t HostCycleKeys::next (juce::AudioPlayHead* playHead, int numFrames) noexcept QN_NONBLOCKING
{
    if (playHead == nullptr)
        return next ({}, {}, numFrames);
    const auto position = playHead->getPosition();
    if (! position.hasValue())
        return next ({}, {}, numFrames);
    return next (position->getHostTimeNs(), position->getTimeInSamples(), numFrames);
}

uint32_t HostCycleKeys::next (const juce::Optional<uint64_t>& hostTimeNs, const juce::Optional<int64_t>& timeInSamples,
                              int numFrames) noexcept QN_NONBLOCKING
{
    uint32_t key = 0;
    // A stamp that stands still or goes back is the same for other cycles too.
    if (hostTimeNs.hasValue() && timeKnown && *hostTimeNs > lastTimeNs)
        key = keyOf (hostTime, *hostTimeNs);
    timeKnown = hostTimeNs.hasValue();
    lastTimeNs = timeKnown ? *hostTimeNs : 0;

    // A stopped transport gives every cycle the same position, and some wrappers give 0 when
    // the host says nothing: only a position that moved by the last block's frames is a cycle's.
    if (key == 0 && timeInSamples.hasValue() && samplesKnown && *timeInSamples == lastSamples + lastFrames)
        key = keyOf (samples, (uint64_t) *timeInSamples);
    samplesKnown = timeInSamples.hasValue();
    lastSamples = samplesKnown ? *timeInSamples : 0;
    lastFrames = numFrames;
    return key;
}
} // namespace qn
