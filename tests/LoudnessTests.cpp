#include <gtest/gtest.h>

#include <ebur128.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "Fixtures.h"
#include "engine/loudness/LoudnessMeter.h"
#include "engine/loudness/TruePeak.h"
#include "engine/state/LoudnessFields.h"

namespace
{
// Two channels of a test signal, made in memory.
struct Stereo
{
    std::vector<float> left, right;
    double rate = 48000.0;

    int frames() const { return (int) left.size(); }
    std::optional<qn::LoudnessFigures> measure (int splitAt = qn::defaultMeasureSplitFrames) const
    {
        return qn::measureLoudness (left.data(), right.data(), frames(), rate, {}, splitAt);
    }
};

// Appends `seconds` of a sine at `dbfs` peak level, the same in both channels, faded in over
// `fadeSeconds` (a sine that starts at full level overshoots between its first samples).
void addSine (Stereo& s, double seconds, double dbfs, double hz = 1000.0, double phase = 0.0, double fadeSeconds = 0.0)
{
    const auto amplitude = std::pow (10.0, dbfs / 20.0);
    const auto count = (int) std::lround (seconds * s.rate);
    const auto fade = fadeSeconds * s.rate;
    const auto start = s.frames();
    for (int i = 0; i < count; ++i)
    {
        const auto ramp = i < fade ? 0.5 * (1.0 - std::cos (M_PI * i / fade)) : 1.0;
        const auto v = (float) (ramp * amplitude * std::sin (2.0 * M_PI * hz * (start + i) / s.rate + phase));
        s.left.push_back (v);
        s.right.push_back (v);
    }
}

// The sequences of sine segments that EBU Tech 3341 states the loudness of (1 kHz, both
// channels): each measures -23 LUFS, or -33 LUFS for the quieter tone, within 0.1 LU.
struct GatingCase
{
    const char* name;
    std::vector<std::pair<double, double>> segments; // seconds, dBFS
    double expectedLufs;
};

const GatingCase gatingCases[] = {
    { "tone at -23 dBFS", { { 20.0, -23.0 } }, -23.0 },
    { "tone at -33 dBFS", { { 20.0, -33.0 } }, -33.0 },
    { "quieter tone either side, gated relatively", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0 },
    { "tones below the absolute gate either side",
      { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0 },
    { "louder middle, nothing gated", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, -23.0 },
};

TEST (LoudnessMeter, MeasuresTheStatedLoudnessOfTheGatingCasesWholeAndInHalves)
{
    for (const auto& c : gatingCases)
    {
        Stereo s;
        for (const auto& [seconds, dbfs] : c.segments)
            addSine (s, seconds, dbfs);
        // Whole on one thread, and in two halves measured apart at an awkward length.
        for (const auto splitAt : { qn::defaultMeasureSplitFrames * 64, 48000 })
        {
            SCOPED_TRACE (std::string (c.name) + ", split at " + std::to_string (splitAt));
            const auto figures = s.measure (splitAt);
            ASSERT_TRUE (figures.has_value());
            ASSERT_TRUE (figures->lufs.has_value());
            EXPECT_NEAR (*figures->lufs, c.expectedLufs, 0.1);
        }
    }
}

TEST (LoudnessMeter, TwoHalvesGiveTheSameFiguresAsOnePass)
{
    // Noise whose level changes: every block of the file counts, once, wherever the split is.
    Stereo s;
    std::minstd_rand random (5);
    std::normal_distribution<float> gauss;
    for (int i = 0; i < 48000 * 30 + 1234; ++i)
    {
        const auto level = 0.05f + 0.2f * (float) ((i / 20000) % 5);
        s.left.push_back (level * gauss (random));
        s.right.push_back (0.5f * level * gauss (random));
    }
    const auto whole = s.measure (1 << 30);
    const auto halves = s.measure (1 << 16);
    ASSERT_TRUE (whole.has_value() && halves.has_value());
    EXPECT_NEAR (*whole->lufs, *halves->lufs, 0.001);
    EXPECT_EQ (whole->truePeakDb, halves->truePeakDb);
}

// Sines whose samples miss their crests: the true peak is the sine's, -6.02 dBTP, and Tech
// 3341 allows +0.2/-0.4 dB. The sample peaks are given to show each case needs the oversampling.
struct PeakCase
{
    double hz;
    double phaseDegrees;
    double samplePeakDb;
};

TEST (TruePeak, FindsThePeaksBetweenTheSamplesOfTheTechCases)
{
    const PeakCase cases[] = { { 12000.0, 45.0, -9.03 }, { 8000.0, 0.0, -7.27 }, { 6000.0, 22.5, -6.71 },
                               { 997.0, 90.0, -6.02 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hz);
        Stereo s;
        addSine (s, 5.0, -6.02, c.hz, c.phaseDegrees * M_PI / 180.0, 0.05);
        float samplePeak = 0.0f;
        for (const auto v : s.left)
            samplePeak = std::max (samplePeak, std::abs (v));
        EXPECT_NEAR (20.0 * std::log10 ((double) samplePeak), c.samplePeakDb, 0.05);

        const auto figures = s.measure();
        ASSERT_TRUE (figures.has_value());
        EXPECT_GE (figures->truePeakDb, -6.02 - 0.4);
        EXPECT_LE (figures->truePeakDb, -6.02 + 0.2);
    }
}

// libebur128's own scan of every sample, as a second opinion on the skipping scan.
double referenceTruePeakDb (const std::vector<float>& channel, double rate)
{
    auto* state = ebur128_init (1, (unsigned long) rate, EBUR128_MODE_TRUE_PEAK);
    ebur128_add_frames_float (state, channel.data(), channel.size());
    double peak = 0.0;
    ebur128_true_peak (state, 0, &peak);
    ebur128_destroy (&state);
    return 20.0 * std::log10 (peak);
}

TEST (TruePeak, AgreesWithAFullScanWhileSkippingQuietStretches)
{
    // Quiet noise with a few loud bursts and lone spikes: most chunks can be skipped.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        std::minstd_rand random (9);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> channel ((size_t) (rate * 20));
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = 0.01f * uniform (random) + ((i / 30000) % 17 == 3 ? 0.7f * uniform (random) : 0.0f);
        channel[12345] = 0.9f;
        channel[12346] = -0.9f;
        channel[channel.size() - 1] = 0.95f;

        const qn::TruePeak peak (rate);
        const auto db = 20.0 * std::log10 ((double) peak.scan (channel.data(), (int) channel.size(), 0, (int) channel.size()));
        EXPECT_NEAR (db, referenceTruePeakDb (channel, rate), 0.01);
    }
}

// Files that must measure without a crash, a NaN or a boost that lifts a peak past the ceiling.
struct OddCase
{
    const char* name;
    double rate;
    int frames;
    std::function<float (int frame)> value;
    bool measurable;
};

TEST (LoudnessMeter, OddFilesGetAFigureOrNotMeasurable)
{
    const OddCase cases[] = {
        { "silence", 48000.0, 48000 * 3, [] (int) { return 0.0f; }, false },
        { "one sample", 48000.0, 1, [] (int) { return 0.5f; }, false },
        { "shorter than a block", 48000.0, 19000, [] (int f) { return 0.5f * std::sin (f * 0.1f); }, false },
        { "no frames", 48000.0, 0, [] (int) { return 0.0f; }, false },
        { "8 kHz tone", 8000.0, 8000 * 3, [] (int f) { return 0.3f * std::sin (f * 0.5f); }, true },
        { "192 kHz tone", 192000.0, 192000 * 3, [] (int f) { return 0.3f * std::sin (f * 0.03f); }, true },
        { "clipped square", 44100.0, 44100 * 3, [] (int f) { return (f / 50) % 2 == 0 ? 1.0f : -1.0f; }, true },
        { "below the absolute gate", 48000.0, 48000 * 3, [] (int f) { return 1e-4f * std::sin (f * 0.1f); }, false },
        { "a rate the meter cannot take", 8.0, 100, [] (int) { return 0.5f; }, false },
        { "a rate too low for the weighting", 4000.0, 4000 * 3, [] (int f) { return 0.3f * std::sin (f * 0.5f); }, false },
        { "NaN among the samples", 48000.0, 48000 * 3,
          [] (int f) { return f == 70000 ? std::nanf ("") : 0.3f * std::sin (f * 0.1f); }, false },
        { "an infinite sample", 48000.0, 48000 * 3,
          [] (int f) { return f == 10 ? HUGE_VALF : 0.3f * std::sin (f * 0.1f); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Stereo s;
        s.rate = c.rate;
        for (int f = 0; f < c.frames; ++f)
        {
            s.left.push_back (c.value (f));
            s.right.push_back (c.value (f));
        }
        const auto figures = s.measure();
        ASSERT_TRUE (figures.has_value());
        EXPECT_EQ (figures->lufs.has_value(), c.measurable);
        EXPECT_FALSE (std::isnan (figures->truePeakDb));
        for (const auto target : qn::loudnessTargets)
        {
            const auto gain = qn::loudnessGainDb (*figures, target);
            ASSERT_TRUE (std::isfinite (gain));
            if (gain > 0.0)
            {
                EXPECT_LE (figures->truePeakDb + gain, qn::truePeakCeilingDb + 1e-9);
            }
        }
    }
}

TEST (LoudnessMeter, DirectCurrentIsNeverBoostedPastTheCeiling)
{
    // The weighting filter all but removes DC, but not the step from silence at its start,
    // which also overshoots between the samples: whatever is measured must not lift the peak.
    Stereo s;
    s.left.assign (48000 * 4, 0.5f);
    s.right.assign (48000 * 4, 0.5f);
    const auto figures = s.measure();
    ASSERT_TRUE (figures.has_value());
    EXPECT_GE (figures->truePeakDb, -6.03);
    for (const auto target : qn::loudnessTargets)
        EXPECT_LE (qn::loudnessGainDb (*figures, target), qn::truePeakCeilingDb - figures->truePeakDb + 1e-9);
}

TEST (LoudnessMeter, AnAnsweredStopEndsTheMeasurementWithNothing)
{
    Stereo s;
    addSine (s, 60.0, -20.0);
    for (const auto splitAt : { 1 << 30, 1 << 16 })
    {
        // Told from both halves' threads.
        std::atomic<int> calls { 0 };
        const auto figures = qn::measureLoudness (s.left.data(), s.right.data(), s.frames(), s.rate,
                                                  [&calls] (double) { return ++calls < 3; }, splitAt);
        EXPECT_FALSE (figures.has_value());
    }
}

TEST (LoudnessTarget, GainTowardTheTargetWithinTheCeilingAndTheMostBoost)
{
    struct Case
    {
        std::optional<double> lufs;
        double truePeakDb, target, expectedDb;
    };
    const Case cases[] = {
        { -30.0, -20.0, -16.0, 14.0 },      // boost, peak far below the ceiling
        { -30.0, -10.0, -16.0, 9.0 },       // boost stopped where the peak meets -1 dBTP
        { -50.0, -40.0, -14.0, 20.0 },      // never more than +20 dB
        { -20.0, -0.5, -16.0, 0.0 },        // wants a boost, the peak is at the ceiling already
        { -6.0, 3.0, -16.0, -10.0 },        // a cut is taken whole
        { -16.0, 0.0, -16.0, 0.0 },         // on target
        { std::nullopt, -3.0, -23.0, 0.0 }, // not measurable
    };
    for (const auto& c : cases)
        EXPECT_NEAR (qn::loudnessGainDb ({ c.lufs, c.truePeakDb }, c.target), c.expectedDb, 1e-9)
            << "lufs " << c.lufs.value_or (-999) << ", peak " << c.truePeakDb << ", target " << c.target;
}

TEST (LoudnessTarget, TheSampleKeepsUnitGainUntilMeasuredAndForOff)
{
    qn::MeasuredLoudness loudness;
    for (int choice = 0; choice < qn::loudnessChoices; ++choice)
        EXPECT_EQ (loudness.gain (choice), 1.0f);
    EXPECT_FALSE (loudness.get().has_value());

    loudness.set ({ -26.0, -12.0 });
    EXPECT_EQ (loudness.gain (0), 1.0f);
    // -16 LUFS is the second target: +10 dB.
    EXPECT_NEAR (loudness.gain (2), std::pow (10.0f, 10.0f / 20.0f), 1e-5f);
    // Out-of-range choices (a host's garbage) are held at the ends.
    EXPECT_EQ (loudness.gain (-3), 1.0f);
    EXPECT_NEAR (loudness.gain (99), std::pow (10.0f, 3.0f / 20.0f), 1e-5f);
}

float peakOf (const std::vector<float>& samples, size_t from, size_t count)
{
    float most = 0.0f;
    for (size_t i = from; i < std::min (samples.size(), from + count); ++i)
        most = std::max (most, std::abs (samples[i]));
    return most;
}

float largestStep (const std::vector<float>& samples, size_t from)
{
    float most = 0.0f;
    for (size_t i = from + 1; i < samples.size(); ++i)
        most = std::max (most, std::abs (samples[i] - samples[i - 1]));
    return most;
}

TEST (LoudnessTarget, AChangeGlidesOnASoundingPadAndANewStartTakesItAtOnce)
{
    // A 1 kHz tone at -20 dBFS: about -20 LUFS, so -14 LUFS doubles it (+6 dB).
    qn::test::Harness h (64);
    ASSERT_TRUE (h.load (0, 48000.0, 48000 * 4, [] (int, int64_t f) { return 0.1f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) f / 48000.0); }));
    h.processor.show().waitForMeasurements();
    const auto gain = h.processor.show().pads().sample (0)->loudness.gain (1);
    ASSERT_NEAR (gain, 2.0f, 0.02f);

    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (4800);
    EXPECT_NEAR (peakOf (h.speakerLeft, 3800, 1000), 0.1f, 0.001f);

    const auto changedAt = h.speakerLeft.size();
    h.setParameter (qn::ids::loudness, 1.0f);
    h.run (9600);
    // No click: no step between two samples steeper than the louder tone's own.
    const auto toneSlope = 0.1f * gain * (float) (2.0 * M_PI * 1000.0 / 48000.0);
    EXPECT_LT (largestStep (h.speakerLeft, changedAt - 1), toneSlope * 1.05f);
    EXPECT_NEAR (peakOf (h.speakerLeft, h.speakerLeft.size() - 1000, 1000), 0.1f * gain, 0.002f);

    h.processor.commands().send (qn::ShowCommand::stopAll());
    h.run (48000);
    const auto startedAt = h.speakerLeft.size();
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (960);
    EXPECT_NEAR (peakOf (h.speakerLeft, startedAt, 48), 0.1f * gain, 0.002f) << "a new start is at the target at once";
}

TEST (LoudnessFields, ReadBackWhatWasWritten)
{
    const qn::StoredLoudness cases[] = { { { 1234567, 1702000000123 }, { -19.4, -0.8 } },
                                         { { 0, -5 }, { std::nullopt, -HUGE_VAL } } };
    for (const auto& stored : cases)
    {
        const auto fields = qn::loudnessFields (stored);
        const auto read = qn::readLoudnessFields ([&fields] (const char* name)
        {
            for (const auto& [key, text] : fields)
                if (juce::String (key) == name)
                    return text;
            return juce::String();
        });
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->stamp, stored.stamp);
        EXPECT_EQ (read->figures.lufs.has_value(), stored.figures.lufs.has_value());
        if (stored.figures.lufs.has_value())
        {
            EXPECT_NEAR (*read->figures.lufs, *stored.figures.lufs, 0.005);
            EXPECT_NEAR (read->figures.truePeakDb, stored.figures.truePeakDb, 0.005);
        }
    }
}

TEST (LoudnessFields, GarbageMeansMeasureAgain)
{
    const std::map<std::string, std::string> good { { "lufs", "-19.40" }, { "dbtp", "-0.80" }, { "bytes", "1000" },
                                                    { "modified", "1702000000123" } };
    const std::vector<std::pair<std::string, std::string>> bad {
        { "lufs", "loud" }, { "lufs", "nan" }, { "lufs", "inf" }, { "lufs", "-inf" }, { "lufs", "1e999" },
        { "lufs", "-500" }, { "lufs", "12abc" }, { "lufs", "" }, { "lufs", "--3" }, { "lufs", "1.2.3" },
        { "dbtp", "NaN" }, { "dbtp", "99" }, { "dbtp", "" }, { "bytes", "-1" }, { "bytes", "12.5" },
        { "bytes", "99999999999999999999999" }, { "bytes", "" }, { "modified", "soon" }, { "modified", "" },
    };
    const auto readWith = [&good] (const std::pair<std::string, std::string>& change)
    {
        auto fields = good;
        fields[change.first] = change.second;
        return qn::readLoudnessFields ([&fields] (const char* name) { return juce::String (fields[name]); });
    };
    ASSERT_TRUE (readWith ({ "lufs", "-19.40" }).has_value());
    for (const auto& change : bad)
        EXPECT_FALSE (readWith (change).has_value()) << change.first << "=\"" << change.second << "\"";
}
} // namespace
