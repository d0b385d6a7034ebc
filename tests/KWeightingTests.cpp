#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/loudness/Gating.h"
#include "engine/loudness/KWeighting.h"
#include "engine/loudness/LoudnessMeter.h"

namespace
{
// The mean square that reads `lufs` on a meter (its K-weighting is +0.691 dB at 1 kHz).
double meanSquareOf (double lufs) { return std::pow (10.0, (lufs + 0.691) / 10.0); }

struct GatingCase
{
    const char* name;
    // Runs of steps of a constant loudness: count, LUFS.
    std::vector<std::pair<int, double>> runs;
    std::optional<double> expectedLufs;
};

// The loudness of a mean of block energies given in units of a block at `unitLufs`.
double lufsOfMean (double sum, int blocks, double unitLufs) { return unitLufs + 10.0 * std::log10 (sum / blocks); }

TEST (Gating, GatesTheBlocksAsWorkedOutByHand)
{
    constexpr int stepFrames = 10;
    // Runs of 100 steps make 97 blocks inside each run and three that straddle the edge, with
    // 3, 2 and 1 steps of the first run.
    const auto a = std::pow (10.0, 0.6); // -20 against -26
    const auto b = 0.01;                 // -50 against -30
    const GatingCase cases[] = {
        { "no steps", {}, std::nullopt },
        { "three steps: no whole block", { { 3, -20.0 } }, std::nullopt },
        { "one block", { { 4, -23.0 } }, -23.0 },
        { "everything below -70", { { 40, -71.0 } }, std::nullopt },
        { "a block just above -70 passes", { { 4, -69.99 } }, -69.99 },
        { "a block just below -70 does not", { { 4, -70.01 } }, std::nullopt },
        // Both runs above the relative gate (about -32.0): the mean of all 197 blocks.
        { "louder half, nothing gated", { { 100, -20.0 }, { 100, -26.0 } },
          lufsOfMean (97 * a + 97 + (3 * a + 1) / 4 + (2 * a + 2) / 4 + (a + 3) / 4, 197, -26.0) },
        // The relative gate stands near -43.0: the 97 blocks at -50 fall below it, the three
        // straddling ones (-31.2, -33.0, -35.9) stay.
        { "quiet half gated relatively", { { 100, -30.0 }, { 100, -50.0 } },
          lufsOfMean (97 + (3 + b) / 4 + (2 + 2 * b) / 4 + (1 + 3 * b) / 4, 100, -30.0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<double> steps;
        for (const auto& [count, lufs] : c.runs)
            steps.insert (steps.end(), (size_t) count, meanSquareOf (lufs) * stepFrames);
        const auto lufs = qn::gatedLoudness (steps.data(), (int) steps.size(), stepFrames);
        ASSERT_EQ (lufs.has_value(), c.expectedLufs.has_value());
        if (lufs.has_value())
        {
            EXPECT_NEAR (*lufs, *c.expectedLufs, 1e-9);
        }
    }
}

// Test signals whose weighting and gating every path must get alike.
struct Signal
{
    const char* name;
    std::function<std::pair<float, float> (int frame, std::minstd_rand&)> value;
};

std::vector<Signal> signals()
{
    return {
        { "noise that changes level every 0.7 s, quieter on the right",
          [] (int f, std::minstd_rand& random)
          {
              std::normal_distribution<float> gauss;
              const auto level = 0.02f + 0.15f * (float) ((f / 33600) % 5);
              return std::pair { level * gauss (random), 0.4f * level * gauss (random) };
          } },
        { "a rising sweep, left only",
          [] (int f, std::minstd_rand&)
          {
              const auto t = f / 48000.0;
              return std::pair { (float) (0.5 * std::sin (2.0 * M_PI * (20.0 * t + 400.0 * t * t))), 0.0f };
          } },
        { "bursts of low hum with silence between",
          [] (int f, std::minstd_rand&)
          {
              const auto on = (f / 24000) % 3 == 0 ? 0.8f : 0.0f;
              const auto v = on * (float) std::sin (2.0 * M_PI * 50.0 * f / 48000.0);
              return std::pair { v, -v };
          } },
    };
}

// libebur128, fed the same frames interleaved.
std::optional<double> referenceLufs (const std::vector<float>& left, const std::vector<float>& right, unsigned long rate)
{
    auto* state = ebur128_init (2, rate, EBUR128_MODE_I);
    std::vector<float> interleaved;
    for (size_t i = 0; i < left.size(); ++i)
    {
        interleaved.push_back (left[i]);
        interleaved.push_back (right[i]);
    }
    ebur128_add_frames_float (state, interleaved.data(), left.size());
    double lufs = 0.0;
    ebur128_loudness_global (state, &lufs);
    ebur128_destroy (&state);
    if (! std::isfinite (lufs))
        return std::nullopt;
    return lufs;
}

TEST (KWeighting, AgreesWithLibebur128AtEveryRateWholeAndInHalves)
{
    for (const auto rate : { 8000ul, 22050ul, 44100ul, 48000ul, 96000ul, 192000ul })
        for (const auto& signal : signals())
        {
            SCOPED_TRACE (std::string (signal.name) + " at " + std::to_string (rate));
            std::minstd_rand random (3);
            // Twelve seconds and a few frames, at the rate's own frames of the signal's time.
            std::vector<float> left, right;
            const auto frames = (int) (rate * 12 + 77);
            for (int f = 0; f < frames; ++f)
            {
                const auto [l, r] = signal.value ((int) ((double) f * 48000.0 / (double) rate), random);
                left.push_back (l);
                right.push_back (r);
            }
            const auto expected = referenceLufs (left, right, rate);
            ASSERT_TRUE (expected.has_value());
            for (const auto splitAt : { 1 << 30, (int) rate * 5 })
            {
                const auto figures = qn::measureLoudness (left.data(), right.data(), frames, (double) rate, {}, splitAt);
                ASSERT_TRUE (figures.has_value() && figures->lufs.has_value());
                EXPECT_NEAR (*figures->lufs, *expected, 0.001) << "split at " << splitAt;
            }
        }
}

TEST (KWeighting, EveryStretchAndThePlainPathGiveTheSameSteps)
{
    // Steps measured in one piece, in pieces that start anywhere, and by the plain code.
    const qn::KWeighting weighting (44100);
    const auto step = weighting.stepFrames();
    std::minstd_rand random (11);
    std::vector<float> left, right;
    const auto frames = step * 41 + 1000;
    const auto signal = signals()[0];
    for (int f = 0; f < frames; ++f)
    {
        const auto [l, r] = signal.value (f, random);
        left.push_back (l);
        right.push_back (r);
    }
    const auto steps = 42;
    std::vector<double> whole ((size_t) steps);
    ASSERT_TRUE (weighting.measureSteps (left.data(), right.data(), frames, 0, steps, whole.data()));

    std::vector<double> plain ((size_t) steps);
    ASSERT_TRUE (weighting.measureStepsPlain (left.data(), right.data(), frames, 0, steps, plain.data()));
    for (const auto& cuts : { std::vector<int> { 0, 1, 42 }, std::vector<int> { 0, 2, 3, 20, 42 },
                             std::vector<int> { 0, 41, 42 }, std::vector<int> { 0, 7, 8, 9, 10, 42 } })
    {
        std::vector<double> pieces ((size_t) steps);
        for (size_t i = 0; i + 1 < cuts.size(); ++i)
            ASSERT_TRUE (weighting.measureSteps (left.data(), right.data(), frames, cuts[i], cuts[i + 1],
                                                 pieces.data() + cuts[i]));
        for (int k = 0; k < steps; ++k)
        {
            EXPECT_NEAR (pieces[(size_t) k], whole[(size_t) k], 1e-12 * whole[(size_t) k] + 1e-300) << "step " << k;
            EXPECT_NEAR (plain[(size_t) k], whole[(size_t) k], 1e-9 * whole[(size_t) k] + 1e-300) << "step " << k;
        }
    }
    // The last step holds the 1000 frames past the whole ones, and then silence.
    EXPECT_GT (whole[41], 0.0);
    std::vector<double> past (2);
    ASSERT_TRUE (weighting.measureSteps (left.data(), right.data(), frames, 42, 44, past.data()));
    EXPECT_LT (past[1], 1e-6 * whole[41]);
}

TEST (KWeighting, AStopIsHeardWithinAFewSteps)
{
    const qn::KWeighting weighting (48000);
    std::vector<float> silence (48000 * 30, 0.0f);
    std::vector<double> energies (300);
    int calls = 0;
    EXPECT_FALSE (weighting.measureSteps (silence.data(), silence.data(), (int) silence.size(), 0, 300, energies.data(),
                                          [&calls] (int) { return ++calls < 2; }));
    EXPECT_EQ (calls, 2);
}
} // namespace
