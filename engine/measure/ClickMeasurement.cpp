#include "engine/measure/ClickMeasurement.h"

#include "engine/Levels.h"
#include "engine/shared/ClickWave.h"
#include "engine/shared/SharedFiles.h"

#include <algorithm>
#include <cmath>

namespace qn
{
namespace
{
constexpr double firstClickDelaySeconds = 0.7;
// The pause after each click, so that echoes of one click never pass for the next.
constexpr double gapSeconds[] = { 1.05, 1.13, 1.02, 1.17, 1.0 };
using protocol::clicksPerRun;
constexpr float minClickGain = 0.1f;
} // namespace

ClickMeasurement::ClickMeasurement (MeasureTable* table, CycleFile* cycleFile, SteadyClock steadyClock)
    : measure (table), cycles (cycleFile), clockNanos (steadyClock)
{
}

void ClickMeasurement::prepare (double rate)
{
    sampleRate = rate;
    clock.reset (rate);
    clickWave = makeClickWave (rate);
    clickPos = -1;
    clickCountdown = 0;
    measureState = (int) MeasureState::idle;
}

void ClickMeasurement::request() noexcept
{
    measureRequest.store (true);
}

bool ClickMeasurement::requestPending() const noexcept
{
    return measureRequest.load();
}

MeasureState ClickMeasurement::state() const noexcept
{
    return (MeasureState) measureState.load();
}

int ClickMeasurement::clicksSent() const noexcept
{
    return sent.load();
}

std::array<int64_t, protocol::clicksPerRun> ClickMeasurement::clickTimes() const noexcept
{
    std::array<int64_t, protocol::clicksPerRun> times {};
    for (size_t i = 0; i < times.size(); ++i)
        times[i] = sentTimes[i].load();
    return times;
}

MeasureResult ClickMeasurement::finish()
{
    const auto result = evaluateRun (measure, measureId, clickTimes(), clockSteady.load());
    measureState = (int) MeasureState::idle;
    return result;
}

uint32_t ClickMeasurement::msSinceFinished() const noexcept
{
    return millisecondCounter() - finishedAt.load();
}

void ClickMeasurement::process (StereoOut speaker, int numFrames, float delayMs, float speakerDb,
                                int64_t hostFrame, uint32_t hostKey) noexcept QN_NONBLOCKING
{
    const auto now = clockNanos();
    clock.advance (now, numFrames, hostFrame);
    // A run's clicks and the cycles it publishes from its first click on are all dated by the
    // line the clock had then, so that their differences are the frames between them at the
    // nominal rate whatever the clock follows meanwhile. A run during which that line had to
    // start again is not trusted; before the first click, it simply takes the new line.
    if (measureState.load (std::memory_order_relaxed) != (int) MeasureState::running || (clickIndex == 0 && clickPos < 0))
    {
        stampOrigin = clock.origin();
        discontinuitiesAtStart = clock.discontinuities();
    }

    if (measure == nullptr)
        return;

    measure->delayMs.store (delayMs);
    measure->present.store (1);
    measure->beat.store (millisecondCounter());

    if (takeRequest (measureRequest))
        startRun();
    publishBlock (now, numFrames, hostKey);

    if (measureState.load() != (int) MeasureState::running)
        return;

    measure->runBeat.store (millisecondCounter());
    addClicks (speaker, numFrames, speakerDb);
}

void ClickMeasurement::addClicks (StereoOut speaker, int numFrames, float speakerDb) noexcept QN_NONBLOCKING
{
    // The click ignores the Speaker mute and never falls below a tenth of its waveform.
    const auto gain = std::max (outputGain (speakerDb, false), minClickGain);
    const auto waveLength = (int32_t) clickWave.size();
    const auto centre = waveLength / 2;

    for (int k = 0; k < numFrames; ++k)
    {
        if (clickCountdown > 0 && --clickCountdown == 0)
        {
            if (clickIndex >= clicksPerRun)
            {
                clockSteady = clock.discontinuities() == discontinuitiesAtStart;
                finishedAt = millisecondCounter();
                measureState = (int) MeasureState::finished;
                measure->sent.store (0);
                return;
            }
            clickPos = 0;
            sentTimes[(size_t) clickIndex] = clock.nanosAt ((double) (clock.blockStart() + k + centre), stampOrigin);
            measure->sent.store (clickIndex + 1);
            sent = clickIndex + 1;
        }

        if (clickPos >= 0)
        {
            const auto value = clickWave[(size_t) clickPos] * gain;
            if (speaker.left != nullptr)
                speaker.left[k] += value;
            if (speaker.right != nullptr)
                speaker.right[k] += value;
            if (++clickPos == waveLength)
            {
                clickPos = -1;
                clickCountdown = (int32_t) (gapSeconds[clickIndex] * sampleRate);
                ++clickIndex;
            }
        }
    }
}

void ClickMeasurement::publishBlock (int64_t readingNanos, int numFrames, uint32_t hostKey) noexcept QN_NONBLOCKING
{
    // Only the player whose run is the table's latest: another player's run has taken over.
    if (cycles == nullptr || measureId == 0 || measure->run.load() != measureId)
        return;
    publishCycle (*cycles, { measureId, readingNanos, clock.blockStart(), stampOrigin, numFrames,
                             clock.discontinuities(), sampleRate, millisecondCounter(), hostKey });
}

void ClickMeasurement::startRun() noexcept QN_NONBLOCKING
{
    // Wraps like the 32-bit field it lives in; 0 never names a run.
    auto id = (int32_t) ((uint32_t) measure->run.load() + 1u);
    if (id == 0)
        id = 1;

    measure->sent.store (0);
    measure->count.store (0);
    measure->run.store (id);
    measureId = id;
    clickIndex = 0;
    clickPos = -1;
    clickCountdown = (int32_t) (firstClickDelaySeconds * sampleRate);
    measureState = (int) MeasureState::running;
    sent = 0;
}
} // namespace qn
