#include "engine/loudness/LoudnessMeter.h"

#include "engine/loading/DecodePool.h"
#include "engine/loading/SharedProgress.h"
#include "engine/loudness/TruePeak.h"

#include <ebur128.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace qn
{
namespace
{
constexpr int framesPerStep = 1 << 15;
constexpr unsigned long lowestRate = 16;
constexpr unsigned long highestRate = 2822400;

struct StateDeleter
{
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};
using Meter = std::unique_ptr<ebur128_state, StateDeleter>;

// How far the halves have come together, and whether to go on.
using Steps = SharedProgress;

// One stretch of the file: its gating blocks and its channels' true peaks.
struct Stretch
{
    Meter meter;
    float peaks[2] {};
    // Stays 0 unless a sample is NaN or infinite.
    float nonFinite = 0.0f;
};

// Measures frames [from, to). The gating blocks are 400 ms long and start every 100 ms from
// the file's start; a stretch that starts at `from` (a whole number of 100 ms steps) is fed
// from 300 ms before it, so that its first block is the first one that ends inside it, and
// the stretches' blocks together are the file's, each once.
void measureStretch (Stretch& stretch, const float* const channels[2], int from, int to, int frames,
                     const TruePeak& truePeak, unsigned long stepFrames, Steps& steps)
{
    const auto fedFrom = from == 0 ? 0 : std::max (0, from - 3 * (int) stepFrames);
    std::vector<float> interleaved ((size_t) framesPerStep * 2);
    for (int start = fedFrom; start < to; start += framesPerStep)
    {
        const auto count = std::min (framesPerStep, to - start);
        auto nonFinite = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const auto left = channels[0][start + i];
            const auto right = channels[1][start + i];
            interleaved[(size_t) (2 * i)] = left;
            interleaved[(size_t) (2 * i + 1)] = right;
            // NaN times zero is NaN, and so is infinity times zero: one sum finds both.
            nonFinite += (left + right) * 0.0f;
        }
        stretch.nonFinite += nonFinite;
        if (ebur128_add_frames_float (stretch.meter.get(), interleaved.data(), (size_t) count) != EBUR128_SUCCESS)
            throw std::bad_alloc();
        if (! steps.advance (count / 2))
            return;
    }
    for (int c = 0; c < 2; ++c)
    {
        stretch.peaks[c] = truePeak.scan (channels[c], frames, from, to);
        if (! steps.advance ((to - from) / 4))
            return;
    }
}
} // namespace

std::optional<LoudnessFigures> measureLoudness (const float* left, const float* right, int frames, double sampleRate,
                                                const MeasureProgress& progress, int splitAtFrames)
{
    frames = std::max (0, frames);
    const auto rate = (unsigned long) std::lround (std::isfinite (sampleRate) ? std::max (0.0, sampleRate) : 0.0);
    if (rate < lowestRate || rate > highestRate)
        return LoudnessFigures {};

    // As the meter counts a 100 ms step.
    const auto stepFrames = (rate + 5) / 10;
    const auto split = frames >= splitAtFrames ? (int) ((unsigned long) (frames / 2) / stepFrames * stepFrames) : frames;
    const TruePeak truePeak (sampleRate);
    const float* const channels[2] = { left, right };

    std::array<Stretch, 2> stretches;
    for (auto& stretch : stretches)
    {
        stretch.meter.reset (ebur128_init (2, rate, EBUR128_MODE_I));
        if (stretch.meter == nullptr)
            return std::nullopt;
    }

    Steps steps (progress, frames);
    try
    {
        if (split < frames)
        {
            // Held for the measurement: a pool nobody else holds would end with the statement.
            const auto pool = DecodePool::shared();
            DecodePool::Helper secondHalf (*pool, [&]
            {
                measureStretch (stretches[1], channels, split, frames, frames, truePeak, stepFrames, steps);
            });
            try
            {
                measureStretch (stretches[0], channels, 0, split, frames, truePeak, stepFrames, steps);
            }
            catch (...)
            {
                steps.stop();
                secondHalf.withdraw();
                throw;
            }
            secondHalf.finish();
        }
        else
        {
            measureStretch (stretches[0], channels, 0, frames, frames, truePeak, stepFrames, steps);
        }
    }
    catch (...)
    {
        return std::nullopt;
    }
    if (steps.wasStopped())
        return std::nullopt;

    ebur128_state* meters[] = { stretches[0].meter.get(), stretches[1].meter.get() };
    double lufs = -HUGE_VAL;
    ebur128_loudness_global_multiple (meters, 2, &lufs);

    // A file with NaN or infinite samples has no loudness to trust.
    float peak = 0.0f;
    for (const auto& stretch : stretches)
    {
        if (stretch.nonFinite != 0.0f)
            return LoudnessFigures {};
        peak = std::max ({ peak, stretch.peaks[0], stretch.peaks[1] });
    }

    LoudnessFigures figures;
    if (std::isfinite (lufs))
        figures.lufs = lufs;
    figures.truePeakDb = peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -HUGE_VAL;
    return figures;
}
} // namespace qn
