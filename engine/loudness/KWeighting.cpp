#include "engine/loudness/KWeighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qn
{
namespace
{
// Lanes: the first stretch's left and right, then the second's.
using Floats = float __attribute__ ((vector_size (16)));
using Doubles = double __attribute__ ((vector_size (32)));

// A stretch that does not start the file is fed from this many steps before it.
constexpr int warmSteps = 2;
// Progress is told, and a stop heard, every this many steps.
constexpr int stepsPerReport = 8;

struct Taps
{
    Doubles b0, b1, b2, a1, a2, c1, c2;
};

// Shelf input and output, high-pass output, one and two frames back.
struct FilterState
{
    Doubles x1 {}, x2 {}, y1 {}, y2 {}, z1 {}, z2 {};
};

// Both sections in direct form I. Each recursion waits on one multiply-add of the previous
// output: everything else is summed before it.
[[gnu::always_inline]] inline void filterFrame (FilterState& s, const Taps& t, const Doubles& x, Doubles& energy)
{
    const Doubles y = (t.b0 * x + t.b1 * s.x1 + t.b2 * s.x2 - t.a2 * s.y2) - t.a1 * s.y1;
    const Doubles z = ((y + s.y2) - 2.0 * s.y1 - t.c2 * s.z2) - t.c1 * s.z1;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    s.z2 = s.z1;
    s.z1 = z;
    energy += z * z;
}

Floats loadFloats (const float* p)
{
    Floats v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

// One step of both stretches: the sums of squares of the first's and the second's output.
[[gnu::always_inline]] inline void runStepBody (FilterState& s, const Taps& t, const float* const in[4], int count,
                                               double sums[2])
{
    // Two sums, so that no frame waits on the previous frame's square.
    Doubles even {}, odd {};
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        // Four frames of the four channels, turned so that each vector is one frame.
        const auto l0 = loadFloats (in[0] + j), r0 = loadFloats (in[1] + j);
        const auto l1 = loadFloats (in[2] + j), r1 = loadFloats (in[3] + j);
        const Floats firstLow = __builtin_shufflevector (l0, r0, 0, 4, 1, 5);
        const Floats firstHigh = __builtin_shufflevector (l0, r0, 2, 6, 3, 7);
        const Floats secondLow = __builtin_shufflevector (l1, r1, 0, 4, 1, 5);
        const Floats secondHigh = __builtin_shufflevector (l1, r1, 2, 6, 3, 7);
        filterFrame (s, t, __builtin_convertvector (__builtin_shufflevector (firstLow, secondLow, 0, 1, 4, 5), Doubles), even);
        filterFrame (s, t, __builtin_convertvector (__builtin_shufflevector (firstLow, secondLow, 2, 3, 6, 7), Doubles), odd);
        filterFrame (s, t, __builtin_convertvector (__builtin_shufflevector (firstHigh, secondHigh, 0, 1, 4, 5), Doubles), even);
        filterFrame (s, t, __builtin_convertvector (__builtin_shufflevector (firstHigh, secondHigh, 2, 3, 6, 7), Doubles), odd);
    }
    for (; j < count; ++j)
        filterFrame (s, t, Doubles { in[0][j], in[1][j], in[2][j], in[3][j] }, even);
    const auto sum = even + odd;
    sums[0] = sum[0] + sum[1];
    sums[1] = sum[2] + sum[3];
}

void runStepPlain (FilterState& s, const Taps& t, const float* const in[4], int count, double sums[2])
{
    runStepBody (s, t, in, count, sums);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define QN_WIDE_VECTORS 1
__attribute__ ((target ("avx2,fma"))) void runStepWide (FilterState& s, const Taps& t, const float* const in[4], int count,
                                                        double sums[2])
{
    runStepBody (s, t, in, count, sums);
}
#endif

bool hasWideVectors()
{
#if QN_WIDE_VECTORS
    static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return has;
#else
    return false;
#endif
}

void runStep (bool wide, FilterState& s, const Taps& t, const float* const in[4], int count, double sums[2])
{
#if QN_WIDE_VECTORS
    if (wide)
        return runStepWide (s, t, in, count, sums);
#endif
    (void) wide;
    runStepPlain (s, t, in, count, sums);
}

// The second-order sections' coefficients for the bilinear transform at `rate`.
KWeighting::Coefficients coefficientsFor (double rate)
{
    KWeighting::Coefficients c {};
    // The shelf: +4 dB from about 1.7 kHz up.
    {
        const auto f0 = 1681.974450955533;
        const auto gainDb = 3.999843853973347;
        const auto q = 0.7071752369554196;
        const auto k = std::tan (M_PI * f0 / rate);
        const auto vh = std::pow (10.0, gainDb / 20.0);
        const auto vb = std::pow (vh, 0.4996667741545416);
        const auto a0 = 1.0 + k / q + k * k;
        c.shelf[0] = (vh + vb * k / q + k * k) / a0;
        c.shelf[1] = 2.0 * (k * k - vh) / a0;
        c.shelf[2] = (vh - vb * k / q + k * k) / a0;
        c.shelf[3] = 2.0 * (k * k - 1.0) / a0;
        c.shelf[4] = (1.0 - k / q + k * k) / a0;
    }
    // The revised low-frequency B-curve: a high-pass at 38 Hz.
    {
        const auto f0 = 38.13547087602444;
        const auto q = 0.5003270373238773;
        const auto k = std::tan (M_PI * f0 / rate);
        const auto a0 = 1.0 + k / q + k * k;
        c.highPass[0] = 2.0 * (k * k - 1.0) / a0;
        c.highPass[1] = (1.0 - k / q + k * k) / a0;
    }
    return c;
}
} // namespace

KWeighting::KWeighting (unsigned long sampleRate)
    : coefficients (coefficientsFor ((double) std::max (sampleRate, lowestRate))),
      step ((int) ((std::max (sampleRate, lowestRate) + 5) / 10))
{
}

bool KWeighting::measureSteps (const float* left, const float* right, int frames, int fromStep, int toStep,
                               double* energies, const Advance& advance) const
{
    return measure (left, right, frames, fromStep, toStep, energies, advance, hasWideVectors());
}

bool KWeighting::measureStepsPlain (const float* left, const float* right, int frames, int fromStep, int toStep,
                                    double* energies) const
{
    return measure (left, right, frames, fromStep, toStep, energies, {}, false);
}

bool KWeighting::measure (const float* left, const float* right, int frames, int fromStep, int toStep,
                          double* energies, const Advance& advance, bool wide) const
{
    if (toStep <= fromStep)
        return true;

    // The first stretch takes the first half of the steps (and one more when they are odd),
    // the second the rest; both are fed the same number of steps, so a shorter one is fed
    // from further back, and the first runs on into the second's steps (not kept).
    const auto count = toStep - fromStep;
    const auto ownFirst = (count + 1) / 2;
    const auto secondFrom = fromStep + ownFirst;
    const auto firstLead = std::min (fromStep, warmSteps);
    const auto fed = std::max (ownFirst + firstLead, count - ownFirst + warmSteps);
    const int feedFrom[2] = { fromStep - firstLead, toStep - fed };

    // Silence, and the file's last partial step followed by silence.
    std::vector<float> silence ((size_t) step, 0.0f);
    std::vector<float> lastLeft ((size_t) step, 0.0f), lastRight ((size_t) step, 0.0f);
    const auto wholeSteps = frames / step;
    const auto tail = frames - wholeSteps * step;
    std::copy (left + wholeSteps * step, left + frames, lastLeft.begin());
    std::copy (right + wholeSteps * step, right + frames, lastRight.begin());
    const auto channelsOf = [&] (int s, const float*& l, const float*& r)
    {
        if (s < 0 || s > wholeSteps || (s == wholeSteps && tail == 0))
            l = r = silence.data();
        else if (s == wholeSteps)
            l = lastLeft.data(), r = lastRight.data();
        else
            l = left + (size_t) s * (size_t) step, r = right + (size_t) s * (size_t) step;
    };

    const auto& c = coefficients;
    // A vector plus a number adds the number to every lane.
    const Taps taps { Doubles {} + c.shelf[0], Doubles {} + c.shelf[1], Doubles {} + c.shelf[2], Doubles {} + c.shelf[3],
                      Doubles {} + c.shelf[4], Doubles {} + c.highPass[0], Doubles {} + c.highPass[1] };
    FilterState state;
    int framesSinceReport = 0;
    for (int k = 0; k < fed; ++k)
    {
        const float* in[4];
        channelsOf (feedFrom[0] + k, in[0], in[1]);
        channelsOf (feedFrom[1] + k, in[2], in[3]);
        double sums[2];
        runStep (wide, state, taps, in, step, sums);

        const int stepOf[2] = { feedFrom[0] + k, feedFrom[1] + k };
        const bool kept[2] = { stepOf[0] >= fromStep && stepOf[0] < secondFrom, stepOf[1] >= secondFrom };
        for (int stretch = 0; stretch < 2; ++stretch)
            if (kept[stretch])
            {
                energies[stepOf[stretch] - fromStep] = sums[stretch];
                framesSinceReport += step;
            }
        if (advance && (k % stepsPerReport == stepsPerReport - 1 || k == fed - 1))
        {
            if (! advance (framesSinceReport))
                return false;
            framesSinceReport = 0;
        }
    }
    return true;
}
} // namespace qn
