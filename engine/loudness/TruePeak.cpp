#include "engine/loudness/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace qn
{
namespace
{
constexpr int taps = 49;
// A chunk is scanned or skipped as a whole.
constexpr int chunkFrames = 4096;
// Outputs computed at once, per phase, so that the loops run over whole vectors.
constexpr int stripFrames = 256;
constexpr int mostHistory = taps - 1;

float largestMagnitude (const float* x, int count)
{
    float most = 0.0f;
    for (int i = 0; i < count; ++i)
        most = std::max (most, std::abs (x[i]));
    return most;
}
} // namespace

TruePeak::TruePeak (double sampleRate)
{
    const int factor = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    if (factor == 1)
        return;

    history = (taps - 1) / factor;
    phases.assign ((size_t) factor - 1, Phase ((size_t) history + 1, 0.0f));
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
    for (const auto& phase : phases)
        gainBound = std::max (gainBound, std::accumulate (phase.begin(), phase.end(), 0.0f,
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
        if (! phases.empty())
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
    float most = 0.0f;
    alignas (64) float input[mostHistory + stripFrames];
    alignas (64) float sums[stripFrames];
    for (int start = from; start < to; start += stripFrames)
    {
        const auto count = std::min (stripFrames, to - start);
        // The strip's samples after its history; zeros before the file and after the range.
        for (int i = 0; i < history + stripFrames; ++i)
        {
            const auto frame = start - history + i;
            input[i] = frame >= 0 && i < history + count ? channel[frame] : 0.0f;
        }
        for (const auto& phase : phases)
        {
            std::fill (sums, sums + stripFrames, 0.0f);
            for (int k = 0; k <= history; ++k)
            {
                const auto c = phase[(size_t) k];
                const auto* x = input + history - k;
                for (int i = 0; i < stripFrames; ++i)
                    sums[i] += c * x[i];
            }
            most = std::max (most, largestMagnitude (sums, count));
        }
    }
    return most;
}
} // namespace qn
