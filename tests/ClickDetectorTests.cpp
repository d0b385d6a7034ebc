// The listener's click detector on made-up microphone signals: where it places a click
// between frames, what it ignores.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <juce_core/juce_core.h>

#include "engine/listener/ClickDetector.h"

namespace
{
// The measurement click at any (fractional) time t since its first frame, scaled to `peak`:
// the same formula the player samples at whole frames.
double clickAt (double t, double rate, double peak)
{
    const auto length = std::max (8, (int) (0.002 * rate));
    if (t < 0.0 || t > length - 1)
        return 0.0;
    const auto window = 0.5 - 0.5 * std::cos (2.0 * M_PI * t / (length - 1));
    return 2.0 * peak * 0.5 * window * std::cos (2.0 * M_PI * 4000.0 * (t - length / 2) / rate);
}

struct Signal
{
    double rate;
    std::vector<float> samples;

    Signal (double r, double seconds, float noiseRms) : rate (r), samples ((size_t) (seconds * r))
    {
        std::mt19937 random (7);
        std::normal_distribution<float> noise (0.0f, std::max (noiseRms, 1e-30f));
        if (noiseRms > 0.0f)
            for (auto& s : samples)
                s = noise (random);
    }

    // A click whose first frame is at `start`, a fraction of a frame included.
    void addClick (double start, double peak)
    {
        for (auto k = (size_t) std::max (0.0, std::floor (start)); k < samples.size() && (double) k < start + 0.003 * rate; ++k)
            samples[k] += (float) clickAt ((double) k - start, rate, peak);
    }

    std::vector<qn::HeardClick> detect (int block = 256) const
    {
        qn::ClickDetector detector;
        detector.prepare (rate);
        std::vector<qn::HeardClick> heard;
        std::array<qn::HeardClick, 8> found;
        for (size_t start = 0; start < samples.size(); start += (size_t) block)
        {
            const auto n = (int) std::min ((size_t) block, samples.size() - start);
            const auto count = detector.process (samples.data() + start, n, (long long) start, found.data(), 8);
            heard.insert (heard.end(), found.begin(), found.begin() + count);
        }
        return heard;
    }
};

TEST (ClickDetector, PlacesTheClickCentreToAFractionOfAFrame)
{
    struct Loudness
    {
        double peak;
        float noiseRms;
        // The noise moves a quiet click's envelope: a third of a frame (7 us) at 34 dB.
        double frames;
    };
    const Loudness loudness[] = { { 0.5, 1e-4f, 0.05 }, { 0.005, 1e-6f, 0.05 }, { 0.005, 1e-4f, 0.5 } };
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto centre = (double) (std::max (8, (int) (0.002 * rate)) / 2);
        for (const double fraction : { 0.0, 0.25, 0.5, 0.75 })
        {
            for (const auto& l : loudness)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, +" + juce::String (fraction) + " frame, peak "
                              + juce::String (l.peak) + ", noise " + juce::String (l.noiseRms));
                Signal signal (rate, 1.0, l.noiseRms);
                const auto start = 0.4 * rate + fraction;
                signal.addClick (start, l.peak);
                const auto heard = signal.detect();
                ASSERT_EQ (heard.size(), 1u);
                EXPECT_NEAR (heard[0].frame, start + centre, l.frames);
                EXPECT_NEAR (heard[0].levelDb, 20.0 * std::log10 (l.peak), 0.5);
            }
        }
    }
}

TEST (ClickDetector, HearsEachClickOnceAndNothingElse)
{
    struct Case
    {
        const char* what;
        float noiseRms;
        std::vector<double> clicks;  // seconds
        double echoSeconds;          // an echo 6 dB lower this long after each click; 0 for none
        std::vector<double> heard;   // seconds (of the clicks' first frames)
        double frames = 0.1;         // how close, in frames: noise moves a quiet click
    };
    const Case cases[] = {
        { "two clicks a second apart", 1e-4f, { 0.3, 1.35 }, 0.0, { 0.3, 1.35 } },
        { "an echo 3 ms later is no second click", 1e-4f, { 0.3 }, 0.003, { 0.3 } },
        { "an echo 300 ms later neither", 1e-4f, { 0.3 }, 0.3, { 0.3 } },
        { "loud noise alone", 0.3f, {}, 0.0, {} },
        { "silence", 0.0f, {}, 0.0, {} },
        { "a click before the noise floor is known", 1e-4f, { 0.01 }, 0.0, {} },
        { "a click 14 dB over noise at -40 dBFS", 0.01f, { 0.5 }, 0.0, { 0.5 }, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Signal signal (48000.0, 10.0, c.noiseRms);
        for (const auto t : c.clicks)
        {
            signal.addClick (t * 48000.0, 0.05);
            if (c.echoSeconds > 0.0)
                signal.addClick ((t + c.echoSeconds) * 48000.0, 0.025);
        }
        const auto heard = signal.detect();
        ASSERT_EQ (heard.size(), c.heard.size());
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR (heard[i].frame, c.heard[i] * 48000.0 + 48.0, c.frames);
    }
}
} // namespace
