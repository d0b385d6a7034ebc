/*
 * Checks the mixer that works on many lanes against a plain loop that interpolates one frame at a
 * time, and demands identical floats, not merely close ones. For each case stepPositions lays out
 * the read positions of all lanes, mixInterpolated adds one lane to the outputs, and the plain
 * loop does the same sum on copies of those outputs.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "engine/playback/InterpolatedMix.h"

#include <array>
#include <vector>

namespace
{
// One frame at a time, the way a voice reads its sample.
void mixOneFrameAtATime (double pos, double ratio, const std::vector<float>& left, const std::vector<float>& right,
                         std::vector<float>& outLeft, std::vector<float>& outRight, float amplitude)
{
    for (size_t k = 0; k < outLeft.size(); ++k)
    {
        const auto i = (size_t) (int64_t) pos;
        // From position 2.5 at ratio 0.91875 the first frame lies halfway between samples 2 and 3,
        // and the next reads at 3.41875. Sample i + 1 is read even when the fraction is 0, so the
        // input must reach one past the last position.
        const auto f = (float) (pos - (double) (int64_t) pos);
        outLeft[k] += amplitude * (left[i] + (left[i + 1] - left[i]) * f);
        outRight[k] += amplitude * (right[i] + (right[i + 1] - right[i]) * f);
        pos += ratio;
    }
}

std::vector<float> noise (size_t size, int seed)
{
    // A fixed seed gives the same values on every run, from -1 up to but not including 1.
    juce::Random random (seed);
    std::vector<float> v (size);
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

TEST (InterpolatedMix, SameBitsAsOneFrameAtATime)
{
    struct Case
    {
        const char* name;
        double pos;
        double ratio;
        int frames;
    };
    const Case cases[] = {
        { "44.1 kHz at 48 kHz", 0.0, 44100.0 / 48000.0, 64 },
        { "same rate", 17.0, 1.0, 64 },
        { "half rate", 3.25, 0.5, 64 },
        { "double rate", 1.5, 2.0, 64 },
        { "four times the rate", 0.75, 4.0, 61 },
        { "an odd ratio", 5.123456789, 1.7320508075688772, 64 },
        { "a slow crawl", 9.999, 0.0123456, 64 },
        { "a fraction that rounds up to 1", 40.99999999999, 0.5, 64 },
        { "far more than one line per frame", 3.3, 37.25, 64 },
        { "far into a long sample", 900000.3333, 0.91875, 64 },
        { "one frame", 2.5, 0.91875, 1 },
        { "three frames", 2.5, 0.91875, 3 },
        { "four frames", 2.5, 0.91875, 4 },
        { "five frames", 2.5, 0.91875, 5 },
    };
    // About a million samples, enough for the case that starts at 900000 and for the sample after
    // its last position.
    const auto left = noise (1 << 20, 1);
    const auto right = noise (1 << 20, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The lane under test sits among others with their own sums, so that a mix-up of lanes shows.
        std::array<double, qn::mixLanes> pos {};
        std::array<double, qn::mixLanes> ratio {};
        for (int lane = 0; lane < qn::mixLanes; ++lane)
        {
            pos[(size_t) lane] = 100.0 + lane * 7.5;
            ratio[(size_t) lane] = 0.5 + lane * 0.01;
        }
        constexpr size_t lane = 5;
        pos[lane] = c.pos;
        ratio[lane] = c.ratio;

        std::vector<double> positions ((size_t) (qn::mixChunkFrames * qn::mixLanes));
        qn::stepPositions (positions.data(), pos.data(), ratio.data(), c.frames);

        // The outputs start as noise rather than silence, so a mixer that overwrote them instead
        // of adding would fail.
        auto expectedLeft = noise ((size_t) c.frames, 3);
        auto expectedRight = noise ((size_t) c.frames, 4);
        auto outLeft = expectedLeft;
        auto outRight = expectedRight;
        mixOneFrameAtATime (c.pos, c.ratio, left, right, expectedLeft, expectedRight, 0.7f);
        qn::mixInterpolated (positions.data() + lane, left.data(), right.data(), outLeft.data(), outRight.data(),
                             c.frames, 0.7f);

        EXPECT_EQ (outLeft, expectedLeft);
        EXPECT_EQ (outRight, expectedRight);

        // Added step by step because one multiplication could round differently, and the
        // comparison is exact. Lane 0 below can use the product, since steps of 0.5 from 100 are
        // exact: 64 frames end at 132.
        auto end = c.pos;
        for (int k = 0; k < c.frames; ++k)
            end += c.ratio;
        EXPECT_EQ (pos[lane], end) << "the position after the chunk";
        EXPECT_EQ (pos[0], 100.0 + c.frames * 0.5) << "a neighbouring lane";
    }
}
} // namespace
