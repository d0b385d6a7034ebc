#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/Realtime.h"
#include "engine/listener/ClickDetector.h"
#include "engine/listener/CyclePairing.h"
#include "engine/shared/BlockClock.h"
#include "engine/shared/Clocks.h"
#include "engine/shared/Layouts.h"
#include "engine/shared/Protocol.h"

namespace qn
{
enum class ListenState : int
{
    noTable = 0,   // the shared measure table could not be mapped
    waiting = 1,   // no run in progress
    listening = 2  // a run is in progress: clicks are being listened for
};

// The microphone side of the latency measurement: follows the runs that players publish in the
// shared measure table, hears their clicks in the input and appends one detection per click.
// A click is dated in the player's own frames, by pairing this side's blocks with the blocks
// the player publishes; it waits to be written until the pairing of its block has held for a
// few blocks. Where it cannot be (no blocks published, none shared, a pairing that did not
// hold), it is dated by this side's own clock estimate as it was when the player announced the
// click, so that the drift allowance of the estimate moves both stamps alike, and the entry
// says so.
// Message thread, audio stopped: prepare. Audio thread: process. Any thread: the reports.
class Listener
{
public:
    // A null table leaves the listener with nothing to follow; without the cycle file, clicks
    // are dated by this side's own clock.
    Listener (MeasureTable* table, CycleFile* cycles, SteadyClock clock);

    void prepare (double rate);

    // One block of the input, mixed to mono, with the host's key of its cycle (0 for none;
    // see HostCycleKey.h).
    void process (const float* mono, int numFrames, uint32_t hostKey = 0) noexcept QN_NONBLOCKING;

    ListenState state() const noexcept { return (ListenState) listenState.load (std::memory_order_relaxed); }
    // The clicks of the current (or last) run heard so far, 0 to 5, and the last one's number.
    int clicksHeard() const noexcept { return heardCount.load (std::memory_order_relaxed); }
    int lastClickHeard() const noexcept { return lastHeard.load (std::memory_order_relaxed); }
    // What the player publishes: whether one is running, and the Main delay it has in force.
    bool playerPresent() const noexcept { return present.load (std::memory_order_relaxed); }
    float playerDelayMs() const noexcept { return delayMs.load (std::memory_order_relaxed); }

    // audio thread, or a test driving it
    const BlockClock& blockClock() const noexcept { return clock; }

private:
    void follow (int32_t run, int32_t sent) noexcept QN_NONBLOCKING;
    void pairWithPlayer (int64_t nowNanos, uint32_t hostKey) noexcept QN_NONBLOCKING;
    void record (int32_t run, int click, const HeardClick& heard) noexcept QN_NONBLOCKING;
    void write (int32_t run, int click, const HeardClick& heard, bool paired, int64_t offset) noexcept QN_NONBLOCKING;
    void settleWaiting (bool stillListening) noexcept QN_NONBLOCKING;

    // A click heard, waiting for its block's pairing to hold.
    struct Waiting
    {
        bool waiting = false;
        int32_t run = 0;
        HeardClick heard;
        int64_t offset = 0;
        int held = 0;
    };

    MeasureTable* const table;
    CycleFile* const cycles;
    const SteadyClock clockNanos;
    BlockClock clock;
    CyclePairing pairing;
    ClickDetector detector;

    // audio thread
    bool listening = false;
    int32_t currentRun = 0;
    int32_t lastSent = 0;
    int heardMask = 0;
    std::array<double, protocol::clicksPerRun + 1> originAtSent {};
    std::array<Waiting, protocol::clicksPerRun + 1> waitingClicks {};
    uint32_t discontinuitiesAtRun = 0;

    std::atomic<int> listenState { (int) ListenState::noTable };
    std::atomic<int> heardCount { 0 };
    std::atomic<int> lastHeard { 0 };
    std::atomic<bool> present { false };
    std::atomic<float> delayMs { 0.0f };
};
} // namespace qn
