#include "engine/stream/StreamLoudness.h"

#include "engine/loading/DecodePool.h"
#include "engine/loading/SharedProgress.h"
#include "engine/loudness/Gating.h"
#include "engine/loudness/KWeighting.h"
#include "engine/loudness/TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace qn
{
namespace
{
// Steps measured at a time (about 20 s), and the steps before them kept so that the
// recursive weighting filter and the true-peak filter start warm, as they do on a sound in
// memory measured in two halves.
constexpr int stretchSteps = 200;
constexpr int warmSteps = 2;
constexpr unsigned long highestRate = 2822400;

// Steps [fromStep, toStep) of the stream into `energies`, their true peak into `peak`; false
// when the reader failed or the work was stopped.
bool measurePart (const OpenStreamAt& open, int64_t frames, const KWeighting& weighting, const TruePeak& truePeak,
                  int64_t fromStep, int64_t toStep, double* energies, float& peak, SharedProgress& progress)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto step = weighting.stepFrames();
    const auto lead = std::min<int64_t> (fromStep, warmSteps);
    const auto reader = open ((fromStep - lead) * step);
    if (reader == nullptr)
        return false;
    std::vector<float> left ((size_t) (warmSteps + stretchSteps) * (size_t) step), right (left.size());

    // The steps before the part, read first, warm the filters as those before each stretch do.
    auto warm = (int) lead * step;
    if (warm > 0 && reader->read (left.data(), right.data(), warm) != warm)
        return false;
    for (auto first = fromStep; first < toStep; first += stretchSteps)
    {
        const auto last = std::min<int64_t> (first + stretchSteps, toStep);
        const auto wanted = (int) std::min<int64_t> ((last - first) * step, frames - first * step);
        const auto got = reader->read (left.data() + warm, right.data() + warm, wanted);
        if (got < 0)
            return false;
        // A sound that ends early is silent to its stated end, as a whole file's spare frames are.
        std::fill (left.data() + warm + got, left.data() + warm + wanted, 0.0f);
        std::fill (right.data() + warm + got, right.data() + warm + wanted, 0.0f);
        const auto held = warm + wanted;
        const auto fromHere = warm / step;
        if (! weighting.measureSteps (left.data(), right.data(), held, fromHere, fromHere + (int) (last - first),
                                      energies + first))
            return false;
        peak = truePeak.scan (left.data(), held, warm, held, peak);
        peak = truePeak.scan (right.data(), held, warm, held, peak);
        if (! progress.advance (wanted))
            return false;
        // The frames of the steps before the next stretch move to the buffer's start.
        warm = std::min (warmSteps * step, held);
        std::copy_n (left.data() + held - warm, warm, left.data());
        std::copy_n (right.data() + held - warm, warm, right.data());
    }
    return true;
}
} // namespace

std::optional<LoudnessFigures> measureStreamLoudness (const OpenStreamAt& open, int64_t frames, double sampleRate,
                                                      const std::function<bool (double fraction)>& keepGoing,
                                                      int64_t splitAtFrames)
{
    const auto rate = (unsigned long) std::lround (std::isfinite (sampleRate) ? std::max (0.0, sampleRate) : 0.0);
    if (rate < KWeighting::lowestRate || rate > highestRate || frames <= 0)
        return LoudnessFigures {};
    const KWeighting weighting (rate);
    const TruePeak truePeak (sampleRate);
    const auto step = weighting.stepFrames();
    const auto wholeSteps = frames / step;
    const auto steps = wholeSteps + (frames % step != 0 ? 1 : 0);
    const auto split = frames >= splitAtFrames ? steps / 2 : steps;

    std::vector<double> energies;
    float peaks[2] {};
    std::atomic<bool> failed { false };
    SharedProgress progress (keepGoing, (double) frames);
    try
    {
        energies.resize ((size_t) steps);
        const auto part = [&] (int half, int64_t fromStep, int64_t toStep)
        {
            if (! measurePart (open, frames, weighting, truePeak, fromStep, toStep, energies.data(), peaks[half], progress))
            {
                failed.store (true);
                progress.stop();
            }
        };
        if (split < steps)
        {
            const auto pool = DecodePool::shared();
            DecodePool::Helper second (*pool, [&] { part (1, split, steps); });
            try
            {
                part (0, 0, split);
            }
            catch (...)
            {
                progress.stop();
                second.withdraw();
                throw;
            }
            second.finish();
        }
        else
        {
            part (0, 0, steps);
        }
    }
    catch (...)
    {
        return std::nullopt;
    }
    if (failed.load() || progress.wasStopped())
        return std::nullopt;

    // A file with NaN or infinite samples has no loudness to trust.
    if (! std::all_of (energies.begin(), energies.end(), [] (double e) { return std::isfinite (e); }))
        return LoudnessFigures {};
    LoudnessFigures figures;
    figures.lufs = gatedLoudness (energies.data(), (int) wholeSteps, step);
    const auto peak = std::max (peaks[0], peaks[1]);
    figures.truePeakDb = peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -HUGE_VAL;
    return figures;
}
} // namespace qn
