#include "engine/listener/ClickDetector.h"

#include "engine/shared/ClickWave.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace qn
{
namespace
{
// How far above the noise floor's mean square the envelope's square must rise: 14.8 dB. The
// envelope of noise alone passes it with a probability of e^-30 per frame.
constexpr double thresholdOverFloor = 30.0;
// Clicks quieter than this peak amplitude (-90 dBFS) are not heard at all, so that a silent
// input, or one of rounding noise, gives no detection.
constexpr double quietestClick = 3.16e-5;
// The noise floor follows the input's envelope over about this long.
constexpr double noiseSeconds = 0.2;
// After a reset, the floor is learnt for this long (at least two click lengths) before
// anything counts as heard.
constexpr double warmUpSeconds = 0.05;
// Echoes of a click, and the tail of its envelope, are not heard as new clicks for this long.
constexpr double quietSeconds = 0.5;
} // namespace

void ClickDetector::prepare (double rate)
{
    sampleRate = rate;
    const auto wave = makeClickWave (rate);
    length = (int) wave.size();
    centre = length / 2;
    // Whole groups of four, the oldest frames weighted zero.
    padded = (length + 3) / 4 * 4;
    const auto lead = padded - length;

    inPhase.assign ((size_t) padded, 0.0f);
    quadrature.assign ((size_t) padded, 0.0f);
    normSquared = 0.0;
    const auto r = (float) rate;
    for (int j = 0; j < length; ++j)
    {
        inPhase[(size_t) (lead + j)] = wave[(size_t) j];
        // The same burst a quarter turn later: the click's waveform is 0.5 w(j) cos(...).
        const auto window = 0.5f - 0.5f * std::cos (6.2831855f * (float) j / (float) (length - 1));
        quadrature[(size_t) (lead + j)] = 0.5f * window * std::sin (25132.742f * (float) (j - centre) / r);
        normSquared += (double) wave[(size_t) j] * (double) wave[(size_t) j];
    }

    history.assign ((size_t) (2 * padded), 0.0f);
    fitHalf = std::max (1, length / 16);
    fitSpan = 2 * fitHalf + 1;
    envelopes.assign ((size_t) fitSpan, 0.0);
    aroundPeak.assign ((size_t) fitSpan, 0.0);
    warmUpFrames = std::max ((long long) (2 * length), (long long) (warmUpSeconds * rate));
    quietFrames = (long long) (quietSeconds * rate);
    noiseFollow = 1.0 / (noiseSeconds * rate);
    // The envelope of a click of peak amplitude a is a / 0.5 times the waveform's energy.
    const auto minimumEnvelope = quietestClick / 0.5 * normSquared;
    minimumSquared = minimumEnvelope * minimumEnvelope;
    reset();
}

void ClickDetector::reset() noexcept QN_NONBLOCKING
{
    std::fill (history.begin(), history.end(), 0.0f);
    write = 0;
    framesSinceReset = 0;
    quietUntil = 0;
    noiseFloor = 0.0;
    std::fill (envelopes.begin(), envelopes.end(), 0.0);
    envelopeWrite = 0;
    following = false;
    aroundPeakKnown = false;
    peak = 0.0;
}

void ClickDetector::push (float sample) noexcept QN_NONBLOCKING
{
    history[(size_t) write] = sample;
    history[(size_t) (write + padded)] = sample;
    write = write + 1 == padded ? 0 : write + 1;
}

double ClickDetector::envelopeSquared() const noexcept QN_NONBLOCKING
{
    // The window, oldest frame first, is contiguous from the next write position on.
    const auto* x = history.data() + write;
    const auto* a = inPhase.data();
    const auto* b = quadrature.data();
   #if defined(__SSE2__)
    auto sumA = _mm_setzero_ps();
    auto sumB = _mm_setzero_ps();
    for (int j = 0; j < padded; j += 4)
    {
        const auto v = _mm_loadu_ps (x + j);
        sumA = _mm_add_ps (sumA, _mm_mul_ps (v, _mm_loadu_ps (a + j)));
        sumB = _mm_add_ps (sumB, _mm_mul_ps (v, _mm_loadu_ps (b + j)));
    }
    alignas (16) float partA[4];
    alignas (16) float partB[4];
    _mm_store_ps (partA, sumA);
    _mm_store_ps (partB, sumB);
    const auto i = (double) (partA[0] + partA[1] + partA[2] + partA[3]);
    const auto q = (double) (partB[0] + partB[1] + partB[2] + partB[3]);
   #else
    double i = 0.0, q = 0.0;
    for (int j = 0; j < padded; ++j)
    {
        i += (double) (x[j] * a[j]);
        q += (double) (x[j] * b[j]);
    }
   #endif
    return i * i + q * q;
}

HeardClick ClickDetector::heardPeak() const noexcept QN_NONBLOCKING
{
    // The least-squares parabola y = c0 + c1 x + c2 x^2 over x = -fitHalf .. fitHalf.
    double sumY = 0.0, sumXY = 0.0, sumXXY = 0.0, s2 = 0.0, s4 = 0.0;
    for (int x = -fitHalf; x <= fitHalf; ++x)
    {
        const auto y = aroundPeak[(size_t) (x + fitHalf)];
        const auto xx = (double) (x * x);
        sumY += y;
        sumXY += x * y;
        sumXXY += xx * y;
        s2 += xx;
        s4 += xx * xx;
    }
    const auto n = (double) fitSpan;
    const auto c1 = sumXY / s2;
    const auto c2 = (n * sumXXY - s2 * sumY) / (n * s4 - s2 * s2);
    const auto c0 = (sumY - c2 * s2) / n;
    const auto offset = c2 < 0.0 ? std::clamp (-c1 / (2.0 * c2), -0.5, 0.5) : 0.0;
    const auto top = std::max (peak, c0 + c1 * offset + c2 * offset * offset);

    HeardClick heard;
    // The envelope of frame n belongs to a click whose first frame was n - length + 1.
    heard.frame = (double) peakFrame + offset - (length - 1) + centre;
    heard.levelDb = (float) (20.0 * std::log10 (std::max (top / normSquared * 0.5, 1e-12)));
    return heard;
}

int ClickDetector::process (const float* input, int numFrames, long long firstFrame, HeardClick* heard,
                            int maxHeard) noexcept QN_NONBLOCKING
{
    int found = 0;
    for (int k = 0; k < numFrames; ++k)
    {
        push (input[k]);
        const auto frame = firstFrame + k;
        const auto squared = envelopeSquared();
        const auto envelope = std::sqrt (squared);
        envelopes[(size_t) envelopeWrite] = envelope;
        envelopeWrite = envelopeWrite + 1 == fitSpan ? 0 : envelopeWrite + 1;

        if (framesSinceReset < warmUpFrames)
        {
            // The mean of everything so far, so that the floor is right from the start.
            ++framesSinceReset;
            noiseFloor += (squared - noiseFloor) / (double) framesSinceReset;
        }
        else if (following)
        {
            if (envelope > peak)
            {
                peak = envelope;
                peakFrame = frame;
                aroundPeakKnown = false;
            }
            else if (frame - peakFrame == fitHalf)
            {
                for (int age = 0; age < fitSpan; ++age)
                    aroundPeak[(size_t) (fitSpan - 1 - age)] = envelopeAgo (age);
                aroundPeakKnown = true;
            }

            // The peak is past once the envelope has halved or a click's length went by.
            if (aroundPeakKnown && (envelope < 0.5 * peak || frame - peakFrame >= length))
            {
                following = false;
                quietUntil = frame + quietFrames;
                if (found < maxHeard)
                    heard[found++] = heardPeak();
            }
        }
        else if (frame >= quietUntil)
        {
            if (squared > std::max (noiseFloor * thresholdOverFloor, minimumSquared))
            {
                following = true;
                aroundPeakKnown = false;
                peak = envelope;
                peakFrame = frame;
            }
            else
            {
                noiseFloor += (squared - noiseFloor) * noiseFollow;
            }
        }
    }
    return found;
}
} // namespace qn
