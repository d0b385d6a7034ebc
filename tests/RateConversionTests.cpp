#include <gtest/gtest.h>

#include "Fixtures.h"
#include "FrequencyContent.h"
#include "engine/decode/RateConversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Files at another rate than the host's, heard through the player: a pure tone must come out as
// that tone alone, at its level. Linear interpolation while playing left images of a 44.1 kHz
// file's 10 kHz tone 21 dB down at 48 kHz, and of an 18 kHz one 7 dB down.
namespace
{
using namespace qn::test;

constexpr double pi = juce::MathConstants<double>::pi;

TEST (RateConversion, TonesComeOutFlatAndAloneThroughThePlayer)
{
    struct Case
    {
        double fileRate;
        double hostRate;
    };
    const Case cases[] = { { 44100.0, 48000.0 }, { 48000.0, 44100.0 } };
    const double tones[] = { 100.0, 1000.0, 10000.0, 18000.0, 20000.0 };
    constexpr size_t fftFrames = 1 << 16;
    for (const auto& c : cases)
        for (const auto hz : tones)
        {
            SCOPED_TRACE (juce::String (hz) + " Hz, a " + juce::String (c.fileRate) + " Hz file at "
                          + juce::String (c.hostRate) + " Hz");
            Harness h (512, c.hostRate);
            const auto rate = c.fileRate;
            ASSERT_TRUE (h.load (0, rate, (int64_t) (3 * rate), [hz, rate] (int, int64_t f)
                                 { return (float) (0.5 * std::sin (2.0 * pi * hz * (double) f / rate)); }));
            h.processor.commands().send (qn::ShowCommand::fire (0));
            h.run ((int) (2.5 * c.hostRate));

            // One second from half a second in: far from both ends of the file.
            const auto* second = h.speakerLeft.data() + (size_t) (0.5 * c.hostRate);
            double sum = 0.0;
            for (size_t i = 0; i < (size_t) c.hostRate; ++i)
                sum += (double) second[i] * (double) second[i];
            const auto levelDb = 20.0 * std::log10 (std::sqrt (2.0 * sum / c.hostRate) / 0.5);
            EXPECT_NEAR (levelDb, 0.0, 0.1) << "the tone's level against the file's";

            const auto toneBin = (size_t) std::llround (hz * (double) fftFrames / c.hostRate);
            const auto others = strongestBesides (magnitudesDb (second, fftFrames), toneBin);
            EXPECT_LT (others.belowTone, -100.0) << "strongest other component at "
                                                 << (double) others.bin * c.hostRate / (double) fftFrames << " Hz";
        }
}

// Which files are converted: between the rates audio has. A header's rate outside them (a
// broken or hostile file) would convert to minutes of work and gigabytes: it plays as it is.
TEST (RateConversion, OnlyAudioRatesAreConverted)
{
    struct Case
    {
        double from;
        double to;
        bool converted;
    };
    const Case cases[] = { { 44100.0, 48000.0, true },  { 48000.0, 48000.0, false }, { 8000.0, 48000.0, true },
                           { 768000.0, 44100.0, true }, { 1.0, 48000.0, false },      { 7999.0, 48000.0, false },
                           { 4.0e6, 48000.0, false },   { 44100.0, 1.0e6, false } };
    for (const auto& c : cases)
        EXPECT_EQ (qn::worthConverting (c.from, c.to), c.converted) << c.from << " Hz to " << c.to << " Hz";

    // Through the player: a 1 kHz file under a 48 kHz host keeps its own rate.
    Harness h;
    ASSERT_TRUE (h.load (0, 1000.0, 1000, [] (int, int64_t) { return 0.25f; }));
    EXPECT_EQ (h.processor.show().pads().sample (0)->sampleRate, 1000.0);
    EXPECT_EQ (h.processor.show().pads().sample (0)->frames(), 1000);
}

// The converter on its own: lengths, the two spare frames, no delay, and refusals.
TEST (RateConversion, KeepsTimeAndRefusesWhatItCannotConvert)
{
    juce::AudioBuffer<float> in (2, 44102);
    in.clear();
    // An impulse in the middle of a silent second: the converted one peaks at the same instant.
    in.setSample (0, 22050, 1.0f);
    in.setSample (1, 22050, 1.0f);
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (qn::convertRate (in, 44100, 44100.0, 48000.0, out));
    EXPECT_EQ (out.getNumSamples(), 48000 + 2);
    EXPECT_EQ (out.getSample (0, 48000), 0.0f);
    EXPECT_EQ (out.getSample (1, 48001), 0.0f);
    const auto* left = out.getReadPointer (0);
    const auto peakAt = std::max_element (left, left + 48000, [] (float a, float b) { return std::abs (a) < std::abs (b); }) - left;
    EXPECT_EQ (peakAt, 24000);

    struct Refusal
    {
        const char* what;
        int frames;
        double from;
        double to;
    };
    const Refusal refusals[] = { { "no rate", 44100, 0.0, 48000.0 },
                                 { "a negative rate", 44100, 44100.0, -1.0 },
                                 { "a rate past any file's", 44100, 44100.0, 1e9 },
                                 { "not a number", 44100, std::nan (""), 48000.0 },
                                 { "more frames than the buffer", 50000, 44100.0, 48000.0 } };
    for (const auto& r : refusals)
    {
        juce::AudioBuffer<float> untouched (1, 3);
        EXPECT_FALSE (qn::convertRate (in, r.frames, r.from, r.to, untouched)) << r.what;
        EXPECT_EQ (untouched.getNumSamples(), 3) << r.what;
    }

    // A stop asked for leaves the output as it was.
    juce::AudioBuffer<float> stopped (1, 3);
    EXPECT_FALSE (qn::convertRate (in, 44100, 44100.0, 48000.0, stopped, [] (double) { return false; }));
    EXPECT_EQ (stopped.getNumSamples(), 3);

    // Nothing at all converts to nothing, with its spare frames.
    juce::AudioBuffer<float> empty;
    ASSERT_TRUE (qn::convertRate (in, 0, 44100.0, 48000.0, empty));
    EXPECT_EQ (empty.getNumSamples(), 2);
}
} // namespace
