#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/Realtime.h"
#include "engine/StereoOut.h"
#include "engine/measure/MeasureEvaluation.h"
#include "engine/shared/BlockClock.h"
#include "engine/shared/Clocks.h"
#include "engine/shared/Cycles.h"
#include "engine/shared/Layouts.h"
#include "engine/shared/Protocol.h"

namespace qn
{
enum class MeasureState : int { idle = 0, running = 1, finished = 2 };

// The latency measurement's player side: five timestamped clicks on Speaker, published run by
// run in the shared measure table, and the block-clock estimate that stamps them.
// Any thread: request and the reports. Message thread: prepare (audio stopped), finish.
// Audio thread: process.
class ClickMeasurement
{
public:
    // A null table leaves the measurement unavailable: requests are never taken. Without the
    // cycle file, listeners cannot date their detections in this player's cycles.
    ClickMeasurement (MeasureTable* table, CycleFile* cycles, SteadyClock steadyClock);

    void prepare (double rate);

    void request() noexcept;
    // Forgets a request not yet taken (an offline render takes none).
    void dropRequest() noexcept { measureRequest.store (false); }
    bool requestPending() const noexcept;
    MeasureState state() const noexcept;
    int clicksSent() const noexcept;

    // Evaluates the finished run's detections and returns to idle, so that a new run can be
    // asked for at once.
    MeasureResult finish();
    // Milliseconds since the running measurement finished; read while state() is finished.
    uint32_t msSinceFinished() const noexcept;

    MeasureTable* table() const noexcept { return measure; }
    // The current run's id and when each click's centre left Speaker; read once finished.
    int32_t runId() const noexcept { return measureId; }
    std::array<int64_t, protocol::clicksPerRun> clickTimes() const noexcept;

    // audio thread: advances the clock estimate, keeps the table's heartbeat, publishes the
    // block for the listeners while this player's run is the table's latest, and adds the
    // clicks of a running measurement to Speaker (at least a tenth of their level, unmuted).
    // hostFrame: the host's 32-bit count of the block's first frame where it keeps one (JACK's
    // frame time), else negative. hostKey: the host's key of the block's cycle, for listeners
    // to find their own block of the same cycle by (HostCycleKey.h); 0 when the host gave none.
    void process (StereoOut speaker, int numFrames, float delayMs, float speakerDb,
                  int64_t hostFrame = -1, uint32_t hostKey = 0) noexcept QN_NONBLOCKING;

    // audio thread, or a test driving it
    const BlockClock& blockClock() const noexcept { return clock; }

private:
    void startRun() noexcept QN_NONBLOCKING;
    void addClicks (StereoOut speaker, int numFrames, float speakerDb) noexcept QN_NONBLOCKING;
    void publishBlock (int64_t readingNanos, int numFrames, uint32_t hostKey) noexcept QN_NONBLOCKING;

    MeasureTable* const measure;
    CycleFile* const cycles;
    const SteadyClock clockNanos;
    std::vector<float> clickWave;
    double sampleRate = 48000.0;

    std::atomic<bool> measureRequest { false };
    std::atomic<int> measureState { 0 };
    std::atomic<int> sent { 0 };
    std::array<std::atomic<int64_t>, protocol::clicksPerRun> sentTimes {};
    // Whether the clock kept one line from the run's start to its end.
    std::atomic<bool> clockSteady { true };
    std::atomic<uint32_t> finishedAt { 0 };

    // audio thread
    BlockClock clock;
    int32_t measureId = 0;
    int32_t clickIndex = 0;
    int32_t clickPos = -1;
    int32_t clickCountdown = 0;
    uint32_t discontinuitiesAtStart = 0;
    double stampOrigin = 0.0;
};
} // namespace qn
