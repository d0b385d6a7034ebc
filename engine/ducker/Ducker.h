#pragma once

#include <atomic>
#include <cstdint>

#include "engine/Realtime.h"
#include "engine/shared/Layouts.h"

namespace qn
{
struct DuckControls
{
    // Attenuation while ducked, in dB (0 or below).
    float depthDb = -15.0f;
    // How long a full move down to the depth, and back up, takes.
    float attackMs = 30.0f;
    float releaseMs = 500.0f;
};

// Lowers a channel while a player holds the chosen trigger slot. The gain moves in dB at a
// constant speed, a full depth in the attack time down and in the release time back up: as
// one multiplication per frame, so without steps (zipper noise) or jumps (clicks). At rest at
// 0 dB the audio passes untouched, bit for bit.
// Message thread, audio stopped: prepare. Audio thread: process. Any thread: the reports.
class Ducker
{
public:
    void prepare (double rate) noexcept;

    void process (float* const* channels, int numChannels, int numFrames, bool duck,
                  const DuckControls& controls) noexcept QN_NONBLOCKING;

    // True while the channel is held down or on its way there.
    bool isDucking() const noexcept { return ducking.load (std::memory_order_relaxed); }
    float gainDb() const noexcept { return reportedDb.load (std::memory_order_relaxed); }

private:
    double sampleRate = 48000.0;
    double currentDb = 0.0;
    std::atomic<bool> ducking { false };
    std::atomic<float> reportedDb { 0.0f };
};
} // namespace qn
