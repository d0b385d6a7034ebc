#include "engine/playback/InterpolatedMix.h"

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define QN_MIX_SSE2 1
#endif

namespace qn
{
void stepPositions (double* positions, double* pos, const double* ratio, int numFrames) noexcept QN_NONBLOCKING
{
#if QN_MIX_SSE2
    // Two lanes per register; all sixteen sums stay in registers for the whole chunk.
    constexpr int pairs = mixLanes / 2;
    __m128d p[pairs];
    __m128d r[pairs];
    for (int q = 0; q < pairs; ++q)
    {
        p[q] = _mm_loadu_pd (pos + 2 * q);
        r[q] = _mm_loadu_pd (ratio + 2 * q);
    }
    for (int k = 0; k < numFrames; ++k)
        for (int q = 0; q < pairs; ++q)
        {
            _mm_storeu_pd (positions + k * mixLanes + 2 * q, p[q]);
            p[q] = _mm_add_pd (p[q], r[q]);
        }
    for (int q = 0; q < pairs; ++q)
        _mm_storeu_pd (pos + 2 * q, p[q]);
#else
    double p[mixLanes];
    for (int lane = 0; lane < mixLanes; ++lane)
        p[lane] = pos[lane];
    for (int k = 0; k < numFrames; ++k)
        for (int lane = 0; lane < mixLanes; ++lane)
        {
            positions[k * mixLanes + lane] = p[lane];
            p[lane] += ratio[lane];
        }
    for (int lane = 0; lane < mixLanes; ++lane)
        pos[lane] = p[lane];
#endif
}

namespace
{
float interpolate (const float* samples, double position) noexcept
{
    const auto i = (int64_t) position;
    const auto f = (float) (position - (double) i);
    return samples[i] + (samples[i + 1] - samples[i]) * f;
}

#if QN_MIX_SSE2
// Two neighbouring samples of each of two frames: [s(i0), s(i0 + 1), s(i1), s(i1 + 1)].
__m128 samplePairs (const float* samples, uint32_t i0, uint32_t i1) noexcept
{
    // An unaligned 8-byte load: the pair may start at any float.
    const auto low = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (samples + i0)));
    return _mm_loadh_pi (low, reinterpret_cast<const __m64*> (samples + i1));
}

__m128 interpolate4 (__m128 pairs01, __m128 pairs23, __m128 fraction) noexcept
{
    const auto at = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
    const auto next = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (at, _mm_mul_ps (_mm_sub_ps (next, at), fraction));
}
#endif
} // namespace

void mixInterpolated (const double* lanePositions, const float* left, const float* right, float* outLeft,
                      float* outRight, int numFrames, float amplitude) noexcept QN_NONBLOCKING
{
    int k = 0;
#if QN_MIX_SSE2
    // Four frames at a time: the same operations in the same order as the loop below, on
    // four lanes, so the sums are the same.
    const auto a = _mm_set1_ps (amplitude);
    for (; k + 4 <= numFrames; k += 4)
    {
        const auto* p = lanePositions + k * mixLanes;
        const auto p01 = _mm_loadh_pd (_mm_load_sd (p), p + mixLanes);
        const auto p23 = _mm_loadh_pd (_mm_load_sd (p + 2 * mixLanes), p + 3 * mixLanes);
        const auto i01 = _mm_cvttpd_epi32 (p01);
        const auto i23 = _mm_cvttpd_epi32 (p23);
        const auto f01 = _mm_cvtpd_ps (_mm_sub_pd (p01, _mm_cvtepi32_pd (i01)));
        const auto f23 = _mm_cvtpd_ps (_mm_sub_pd (p23, _mm_cvtepi32_pd (i23)));
        const auto fraction = _mm_movelh_ps (f01, f23);

        // Unsigned: positions are never negative, and the index then needs no sign extension.
        const auto i0 = (uint32_t) _mm_cvtsi128_si32 (i01);
        const auto i1 = (uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i01, 1));
        const auto i2 = (uint32_t) _mm_cvtsi128_si32 (i23);
        const auto i3 = (uint32_t) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i23, 1));

        const auto l = interpolate4 (samplePairs (left, i0, i1), samplePairs (left, i2, i3), fraction);
        const auto r = interpolate4 (samplePairs (right, i0, i1), samplePairs (right, i2, i3), fraction);
        _mm_storeu_ps (outLeft + k, _mm_add_ps (_mm_loadu_ps (outLeft + k), _mm_mul_ps (a, l)));
        _mm_storeu_ps (outRight + k, _mm_add_ps (_mm_loadu_ps (outRight + k), _mm_mul_ps (a, r)));
    }
#endif
    for (; k < numFrames; ++k)
    {
        const auto position = lanePositions[k * mixLanes];
        outLeft[k] += amplitude * interpolate (left, position);
        outRight[k] += amplitude * interpolate (right, position);
    }
}
} // namespace qn
