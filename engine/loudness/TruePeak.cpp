#include "engine/loudness/TruePeak.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace qn
{
namespace
{
constexpr int taps = 49;
// A chunk is scanned or skipped as a whole.
constexpr int chunkFrames = 4096;

float largestMagnitude (const float* x, int count)
{
    if (count <= 0)
        return 0.0f;
    const auto range = juce::FloatVectorOperations::findMinAndMax (x, count);
    return std::max (-range.getStart(), range.getEnd());
}

// The largest magnitude of `Phases` phases' outputs at frames [0, count) of `x`, whose
// `Taps` - 1 frames before 0 are readable. Eight outputs of each phase are summed at once in
// registers, every input frame loaded once for all the phases.
template <int Taps, int Phases>
float stripPeak (const float* x, int count, const std::array<std::array<float, 24>, 3>& c)
{
    int i = 0;
    float most = 0.0f;
#if defined(__SSE2__)
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 coefficients[(size_t) Phases][(size_t) Taps];
    for (int p = 0; p < Phases; ++p)
        for (int k = 0; k < Taps; ++k)
            coefficients[p][k] = _mm_set1_ps (c[(size_t) p][(size_t) k]);
    auto largest = _mm_setzero_ps();
    for (; i + 8 <= count; i += 8)
    {
        __m128 low[(size_t) Phases], high[(size_t) Phases];
        for (int p = 0; p < Phases; ++p)
            low[p] = high[p] = _mm_setzero_ps();
        for (int k = 0; k < Taps; ++k)
        {
            const auto a = _mm_loadu_ps (x + i - k);
            const auto b = _mm_loadu_ps (x + i + 4 - k);
            for (int p = 0; p < Phases; ++p)
            {
                low[p] = _mm_add_ps (low[p], _mm_mul_ps (coefficients[p][k], a));
                high[p] = _mm_add_ps (high[p], _mm_mul_ps (coefficients[p][k], b));
            }
        }
        for (int p = 0; p < Phases; ++p)
            largest = _mm_max_ps (largest, _mm_max_ps (_mm_and_ps (low[p], magnitude), _mm_and_ps (high[p], magnitude)));
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, largest);
    most = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
#endif
    for (; i < count; ++i)
        for (int p = 0; p < Phases; ++p)
        {
            float sum = 0.0f;
            for (int k = 0; k < Taps; ++k)
                sum += c[(size_t) p][(size_t) k] * x[i - k];
            most = std::max (most, std::abs (sum));
        }
    return most;
}
} // namespace

TruePeak::TruePeak (double sampleRate)
{
    const int factor = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    if (factor == 1)
        return;

    history = (taps - 1) / factor;
    phaseCount = factor - 1;
    for (int j = 0; j < taps; ++j)
    {
        // The phase that lands on the samples is zero but at its centre, where it is 1.
        const auto phase = j % factor;
        if (phase == 0)
            continue;
        const auto x = ((double) j - (taps - 1) / 2.0) * M_PI / factor;
        const auto window = 0.5 * (1.0 - std::cos (2.0 * M_PI * j / (taps - 1)));
        phases[(size_t) phase - 1][(size_t) (j / factor)] = (float) (std::sin (x) / x * window);
    }
    for (int p = 0; p < phaseCount; ++p)
        gainBound = std::max (gainBound, std::accumulate (phases[(size_t) p].begin(), phases[(size_t) p].end(), 0.0f,
                                                          [] (float sum, float c) { return sum + std::abs (c); }));
}

float TruePeak::scan (const float* channel, int frames, int from, int to, float atLeast) const
{
    from = std::clamp (from, 0, frames);
    to = std::clamp (to, from, frames);
    auto best = atLeast;

    // Each chunk's own sample peak counts at once; the peak of the samples that feed its
    // outputs (its own and the history before it) bounds what the filter can make of them.
    std::vector<std::pair<float, int>> bounds;
    bounds.reserve ((size_t) ((to - from) / chunkFrames + 1));
    for (int start = from; start < to; start += chunkFrames)
    {
        const auto end = std::min (to, start + chunkFrames);
        const auto own = largestMagnitude (channel + start, end - start);
        const auto lead = std::max (0, start - history);
        best = std::max (best, own);
        if (phaseCount > 0)
            bounds.emplace_back (std::max (own, largestMagnitude (channel + lead, start - lead)), start);
    }

    // The loudest chunks first: once a chunk's bound is below the peak found, so is every
    // later one's. (The margin covers the rounding of the filter's sums.)
    std::sort (bounds.begin(), bounds.end(), [] (const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [bound, start] : bounds)
    {
        if (bound * gainBound * 1.0001f <= best)
            break;
        best = std::max (best, scanChunk (channel, start, std::min (to, start + chunkFrames)));
    }
    return best;
}

// The largest oversampled magnitude between the samples of [from, to).
float TruePeak::scanChunk (const float* channel, int from, int to) const
{
    // Zeros stand before the file's first frame.
    alignas (64) float input[mostTaps + chunkFrames];
    const auto lead = std::min (from, history);
    std::fill (input, input + history - lead, 0.0f);
    std::copy (channel + from - lead, channel + to, input + history - lead);
    const auto* x = input + history;
    if (phaseCount == 3)
        return stripPeak<12, 3> (x, to - from, phases);
    return stripPeak<24, 1> (x, to - from, phases);
}
} // namespace qn
