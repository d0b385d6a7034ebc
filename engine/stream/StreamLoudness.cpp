#include "engine/stream/StreamLoudness.h"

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
} // namespace

std::optional<LoudnessFigures> measureStreamLoudness (StreamReader& reader, int64_t frames, double sampleRate,
                                                      const std::function<bool (double fraction)>& keepGoing)
{
    const auto rate = (unsigned long) std::lround (std::isfinite (sampleRate) ? std::max (0.0, sampleRate) : 0.0);
    if (rate < KWeighting::lowestRate || rate > highestRate || frames <= 0)
        return LoudnessFigures {};
    const juce::ScopedNoDenormals noDenormals;
    const KWeighting weighting (rate);
    const TruePeak truePeak (sampleRate);
    const auto step = weighting.stepFrames();
    const auto wholeSteps = frames / step;
    const auto steps = wholeSteps + (frames % step != 0 ? 1 : 0);

    std::vector<double> energies;
    std::vector<float> left, right;
    try
    {
        energies.resize ((size_t) steps);
        left.resize ((size_t) (warmSteps + stretchSteps) * (size_t) step);
        right.resize (left.size());
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }

    float peak = 0.0f;
    int held = 0;
    for (int64_t first = 0; first < steps; first += stretchSteps)
    {
        // The frames of the steps before this stretch move to the buffer's start.
        const auto warm = (int) std::min<int64_t> (first, warmSteps) * step;
        if (warm > 0)
        {
            std::copy_n (left.data() + held - warm, warm, left.data());
            std::copy_n (right.data() + held - warm, warm, right.data());
        }
        const auto last = std::min<int64_t> (first + stretchSteps, steps);
        const auto wanted = (int) std::min<int64_t> ((last - first) * step, frames - first * step);
        const auto got = reader.read (left.data() + warm, right.data() + warm, wanted);
        if (got < 0)
            return std::nullopt;
        // A sound that ends early is silent to its stated end, as a whole file's spare frames are.
        std::fill (left.data() + warm + got, left.data() + warm + wanted, 0.0f);
        std::fill (right.data() + warm + got, right.data() + warm + wanted, 0.0f);
        held = warm + wanted;

        const auto fromStep = warm / step;
        const auto toStep = fromStep + (int) (last - first);
        if (! weighting.measureSteps (left.data(), right.data(), held, fromStep, toStep, energies.data() + first))
            return std::nullopt;
        peak = truePeak.scan (left.data(), held, warm, held, peak);
        peak = truePeak.scan (right.data(), held, warm, held, peak);
        if (keepGoing && ! keepGoing ((double) last / (double) steps))
            return std::nullopt;
    }

    // A file with NaN or infinite samples has no loudness to trust.
    if (! std::all_of (energies.begin(), energies.end(), [] (double e) { return std::isfinite (e); }))
        return LoudnessFigures {};
    LoudnessFigures figures;
    figures.lufs = gatedLoudness (energies.data(), (int) wholeSteps, step);
    figures.truePeakDb = peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -HUGE_VAL;
    return figures;
}
} // namespace qn
