#include "engine/ClickWave.h"
#include "engine/Levels.h"
#include "engine/Processor.h"
#include "engine/SharedFiles.h"

#include <cmath>

namespace
{
constexpr double firstClickDelaySeconds = 0.7;
// The pause after each click, so that echoes of one click never pass for the next.
constexpr double gapSeconds[] = { 1.05, 1.13, 1.02, 1.17, 1.0 };
constexpr int clicksPerRun = 5;
// How far the clock estimate may move later per second of audio, to follow drift.
constexpr double maxDriftPerSecond = 0.0002;
constexpr float minClickGain = 0.1f;
} // namespace

void PadsProcessor::prepareMeasurement()
{
    samplePos = 0;
    blockStart = 0;
    clockOrigin = 1e300;
    measure = qn::measureTable();
    clickWave = qn::makeClickWave (sampleRate);
    clickPos = -1;
    clickCountdown = 0;
    measureState = 0;
}

void PadsProcessor::runMeasurement (juce::AudioBuffer<float>& buffer, int numFrames) noexcept QN_NONBLOCKING
{
    // The earliest (least delayed) block start fixes how frames map to clock time.
    const auto candidate = (double) clockNanos() * 1e-9 - (double) samplePos / sampleRate;
    clockOrigin = std::min (candidate, clockOrigin + numFrames * maxDriftPerSecond / sampleRate);
    blockStart = samplePos;
    samplePos += numFrames;

    if (measure == nullptr)
        return;

    measure->delayMs.store (delayParam->load() + fineParam->load());
    measure->present.store (1);
    measure->beat.store (qn::millisecondCounter());

    if (qn::takeRequest (measureRequest))
        startMeasureRun();

    if (measureState.load() != 1)
        return;

    measure->runBeat.store (qn::millisecondCounter());

    // The click ignores the Speaker mute and never falls below a tenth of its waveform.
    const auto gain = std::max (qn::outputGain (spkParam->load(), false), minClickGain);
    const auto speaker = speakerChannels (buffer);
    const auto waveLength = (int32_t) clickWave.size();
    const auto centre = waveLength / 2;

    for (int k = 0; k < numFrames; ++k)
    {
        if (clickCountdown > 0 && --clickCountdown == 0)
        {
            if (clickIndex >= clicksPerRun)
            {
                measureState = 2;
                measure->sent.store (0);
                return;
            }
            clickPos = 0;
            clickTimes[(size_t) clickIndex] =
                (int64_t) (1e9 * ((double) (blockStart + k + centre) / sampleRate + clockOrigin));
            measure->sent.store (clickIndex + 1);
            clicksSent = clickIndex + 1;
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

void PadsProcessor::startMeasureRun() noexcept QN_NONBLOCKING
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
    measureState = 1;
    clicksSent = 0;
}
