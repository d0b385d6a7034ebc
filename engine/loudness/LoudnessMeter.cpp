#include "engine/loudness/LoudnessMeter.h"

#include "engine/loading/DecodePool.h"
#include "engine/loading/SharedProgress.h"
#include "engine/loudness/Gating.h"
#include "engine/loudness/KWeighting.h"
#include "engine/loudness/TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qn
{
namespace
{
constexpr unsigned long highestRate = 2822400;

// One half of the file: its steps' energies and its channels' true peaks.
struct Half
{
    int fromStep = 0, toStep = 0;
    float peaks[2] {};
};

void measureHalf (Half& half, const float* const channels[2], int frames, const KWeighting& weighting,
                  const TruePeak& truePeak, double* energies, SharedProgress& progress)
{
    // The filter's tail after a sound decays through denormals, which cost a hundred times more.
    const juce::ScopedNoDenormals noDenormals;
    const auto advance = [&progress] (int done) { return progress.advance (done / 2); };
    if (! weighting.measureSteps (channels[0], channels[1], frames, half.fromStep, half.toStep,
                                  energies + half.fromStep, advance))
        return;
    const auto from = std::min (frames, half.fromStep * weighting.stepFrames());
    const auto to = std::min (frames, half.toStep * weighting.stepFrames());
    for (int c = 0; c < 2; ++c)
    {
        half.peaks[c] = truePeak.scan (channels[c], frames, from, to);
        if (! progress.advance ((to - from) / 4))
            return;
    }
}
} // namespace

std::optional<LoudnessFigures> measureLoudness (const float* left, const float* right, int frames, double sampleRate,
                                                const MeasureProgress& progress, int splitAtFrames)
{
    frames = std::max (0, frames);
    const auto rate = (unsigned long) std::lround (std::isfinite (sampleRate) ? std::max (0.0, sampleRate) : 0.0);
    if (rate < KWeighting::lowestRate || rate > highestRate)
        return LoudnessFigures {};

    const KWeighting weighting (rate);
    const TruePeak truePeak (sampleRate);
    const float* const channels[2] = { left, right };

    // Every frame is fed to the filter, the last partial step too, so that a NaN anywhere
    // shows in the energies; only whole steps make gating blocks.
    const auto stepFrames = weighting.stepFrames();
    const auto wholeSteps = frames / stepFrames;
    const auto steps = wholeSteps + (frames % stepFrames != 0 ? 1 : 0);
    std::vector<double> energies;
    try
    {
        energies.resize ((size_t) steps);
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
    const auto split = frames >= splitAtFrames ? steps / 2 : steps;
    Half halves[2] { { 0, split }, { split, steps } };

    SharedProgress shared (progress, frames);
    try
    {
        if (split < steps)
        {
            // Held for the measurement: a pool nobody else holds would end with the statement.
            const auto pool = DecodePool::shared();
            DecodePool::Helper secondHalf (*pool, [&]
            {
                measureHalf (halves[1], channels, frames, weighting, truePeak, energies.data(), shared);
            });
            try
            {
                measureHalf (halves[0], channels, frames, weighting, truePeak, energies.data(), shared);
            }
            catch (...)
            {
                shared.stop();
                secondHalf.withdraw();
                throw;
            }
            secondHalf.finish();
        }
        else
        {
            measureHalf (halves[0], channels, frames, weighting, truePeak, energies.data(), shared);
        }
    }
    catch (...)
    {
        return std::nullopt;
    }
    if (shared.wasStopped())
        return std::nullopt;

    // A file with NaN or infinite samples has no loudness to trust.
    if (! std::all_of (energies.begin(), energies.end(), [] (double e) { return std::isfinite (e); }))
        return LoudnessFigures {};

    LoudnessFigures figures;
    figures.lufs = gatedLoudness (energies.data(), wholeSteps, stepFrames);
    const auto peak = std::max ({ halves[0].peaks[0], halves[0].peaks[1], halves[1].peaks[0], halves[1].peaks[1] });
    figures.truePeakDb = peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -HUGE_VAL;
    return figures;
}
} // namespace qn
