/*
 * Stores requests to play, stop and fade pads in shared counters and flags, and applies them to
 * the voices. followPads brings the voices in line with changed pads, while takeRequests turns
 * stored requests into fades and calls start for a new sound. Neither writes audio: they set the
 * voice state that mix reads and advances.
 */
#include "engine/Levels.h"
#include "engine/playback/Voices.h"

#include <algorithm>

namespace qn
{
void Voices::trigger (int pad) noexcept QN_NONBLOCKING
{
    if ((unsigned) pad < (unsigned) numPads)
        ++triggerCount[(size_t) pad];
}

void Voices::requestStopAll() noexcept QN_NONBLOCKING
{
    stopAllRequest.store (true);
}

void Voices::requestFadeAll() noexcept QN_NONBLOCKING
{
    fadeAllRequest.store (true);
}

bool Voices::isPlaying (int pad) const noexcept
{
    return playingReport[(size_t) pad].load (std::memory_order_relaxed);
}

float Voices::progress (int pad) const noexcept
{
    return progressReport[(size_t) pad].load (std::memory_order_relaxed);
}

int Voices::pendingTriggers (int pad) const noexcept
{
    return triggerCount[(size_t) pad].load();
}

bool Voices::stopAllPending() const noexcept
{
    return stopAllRequest.load();
}

bool Voices::fadeAllPending() const noexcept
{
    return fadeAllRequest.load();
}

void Voices::prepare (double rate, int maxBlock)
{
    sampleRate = rate;
    const auto mixFrames = std::max (64, maxBlock);
    if (mixBuffer.getNumChannels() != 2 || mixBuffer.getNumSamples() != mixFrames)
        mixBuffer.setSize (2, mixFrames);
}

void Voices::followPads (PadBank& pads) noexcept QN_NONBLOCKING
{
    // While the pads are being changed, all of this waits a block.
    PadChanges changes;
    if (! pads.takeChanges (changes))
        return;

    // Swaps come before the comparison below, because current is listed by the pads' new places:
    // when pads 0 and 1 trade, voice 0 moves to 1 and meets its own sample there instead of being
    // cut off.
    for (int32_t k = 0; k < changes.swapCount; ++k)
        std::swap (voices[(size_t) changes.swaps[(size_t) k].first], voices[(size_t) changes.swaps[(size_t) k].second]);

    // A changed pad's voice goes on only if it still plays the sample the pad publishes now.
    for (size_t i = 0; i < (size_t) numPads; ++i)
    {
        auto& v = voices[i];
        if (changes.changed[i] && v.sample != nullptr && v.sample.get() != changes.current[i])
        {
            v.playing = false;
            v.fading = false;
            v.sample.reset();
        }
    }
}

void Voices::takeRequests (PadBank& pads, const VoiceControls& controls) noexcept QN_NONBLOCKING
{
    const auto stop = takeRequest (stopAllRequest);
    const auto fade = takeRequest (fadeAllRequest);
    const auto fadeAllRate = (float) (1.0 / (std::max ((double) controls.fadeAllSeconds(), 0.1) * sampleRate));

    for (int i = 0; i < numPads; ++i)
    {
        auto& v = voices[(size_t) i];

        // Stop also takes over a fade already running. A step of 0 makes the mixer use the set
        // fade-out time, and fadeAll is left alone, so the squared level of a fade-all does not
        // jump.
        if (stop && v.playing)
        {
            v.fading = true;
            v.fadeStep = 0.0f;
        }

        if (fade && v.playing && ! v.fading)
        {
            v.fading = true;
            v.fadeAll = true;
            // With 2 s at 48000 Hz the rate is 1/96000; scaled by the level, a voice at 0.5 also
            // reaches zero in 96000 frames.
            v.fadeStep = v.level * fadeAllRate;
        }

        if (takeRequest (triggerCount[(size_t) i]) <= 0)
            continue;

        // A press on a sounding pad fades it out; on a fading one it falls through and starts
        // again from the top.
        if (v.playing && ! v.fading)
        {
            v.fading = true;
            v.fadeStep = 0.0f;
            continue;
        }

        start (i, pads, controls);
    }
}

void Voices::start (int pad, PadBank& pads, const VoiceControls& controls) noexcept QN_NONBLOCKING
{
    std::shared_ptr<const Sample> sample;
    if (! pads.trySample (pad, sample))
    {
        // The pads are being changed: the start waits for the next block.
        ++triggerCount[(size_t) pad];
        return;
    }

    // An empty pad returns before the loop below, so pressing it leaves the other voices playing.
    if (sample == nullptr)
        return;

    auto& v = voices[(size_t) pad];
    v.sample = std::move (sample);
    v.pos = 0.0;
    v.level = 1.0f;
    v.playing = true;
    v.fading = false;
    v.fadeAll = false;
    v.fadeStep = 0.0f;
    // A start takes its level and the loudness target's gain at once; only changes glide.
    v.gain = padGain (controls.gainDb ((size_t) pad)) * v.sample->loudness.gain (controls.loudnessChoice());

    // Voices started earlier in the same pass are faded too: if pads 2 and 5 are pressed together,
    // 5 fades 2 unless 2 is kept.
    for (int j = 0; j < numPads; ++j)
    {
        auto& other = voices[(size_t) j];
        if (j != pad && other.playing && ! other.fading && ! controls.keep ((size_t) j))
        {
            other.fading = true;
            other.fadeStep = 0.0f;
        }
    }
}
} // namespace qn
