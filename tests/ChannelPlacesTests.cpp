// Surround files folded to the pad's two sides, checked against places written here by hand:
// each channel of the file carries a tone of its own, and each tone must land on the sides
// where that speaker belongs, at the standard downmix's weight. No decoder is the reference, so
// none can hide a channel put in the wrong place.
#include <gtest/gtest.h>

#include <cmath>

#include "FfmpegTool.h"
#include "Fixtures.h"

namespace
{
using namespace qn::test;

constexpr double rate = 48000.0;
constexpr float amplitude = 0.5f;

// Tone frequencies on whole 2 Hz steps, so that each falls exactly on a bin of a 0.5 s window.
double toneOf (int channel)
{
    return 400.0 + 300.0 * channel;
}

// The tone's amplitude in the window, as a fraction of what was written.
float weightOf (const float* samples, int count, double frequency)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / rate;
        re += (double) samples[i] * std::cos (phase);
        im -= (double) samples[i] * std::sin (phase);
    }
    return (float) (2.0 * std::hypot (re, im) / count / (double) amplitude);
}

// The sides each speaker plays on. Every layout below is scaled so that its louder side sums to
// one: with the centre and surrounds at -3 dB (0.7071), a back centre at -6 dB and no LFE.
struct Place
{
    const char* speaker; // as ffmpeg names it
    float left, right;
};

struct Layout
{
    const char* name; // as ffmpeg names it; its channels in ffmpeg's order
    std::vector<Place> places;
};

// 1 / (1 + 0.7071) = 0.5858 for three or four channels; 1 / (1 + 2 * 0.7071) = 0.4142 for five or
// six; 1 / (1 + 0.7071 + 0.5 + 0.7071) = 0.3431 for 6.1; 1 / (1 + 3 * 0.7071) = 0.3204 for 7.1;
// 1 / (2 + 2 * 0.7071) = 0.2929 for 7.1 wide, whose front centres count as fronts.
const std::vector<Layout> layouts = {
    { "3.0", { { "FL", 0.5858f, 0 }, { "FR", 0, 0.5858f }, { "FC", 0.4142f, 0.4142f } } },
    { "quad", { { "FL", 0.5858f, 0 }, { "FR", 0, 0.5858f }, { "BL", 0.4142f, 0 }, { "BR", 0, 0.4142f } } },
    { "5.0", { { "FL", 0.4142f, 0 }, { "FR", 0, 0.4142f }, { "FC", 0.2929f, 0.2929f },
               { "BL", 0.2929f, 0 }, { "BR", 0, 0.2929f } } },
    { "5.0(side)", { { "FL", 0.4142f, 0 }, { "FR", 0, 0.4142f }, { "FC", 0.2929f, 0.2929f },
                     { "SL", 0.2929f, 0 }, { "SR", 0, 0.2929f } } },
    { "5.1", { { "FL", 0.4142f, 0 }, { "FR", 0, 0.4142f }, { "FC", 0.2929f, 0.2929f }, { "LFE", 0, 0 },
               { "BL", 0.2929f, 0 }, { "BR", 0, 0.2929f } } },
    { "5.1(side)", { { "FL", 0.4142f, 0 }, { "FR", 0, 0.4142f }, { "FC", 0.2929f, 0.2929f }, { "LFE", 0, 0 },
                     { "SL", 0.2929f, 0 }, { "SR", 0, 0.2929f } } },
    { "6.1", { { "FL", 0.3431f, 0 }, { "FR", 0, 0.3431f }, { "FC", 0.2426f, 0.2426f }, { "LFE", 0, 0 },
               { "BC", 0.1716f, 0.1716f }, { "SL", 0.2426f, 0 }, { "SR", 0, 0.2426f } } },
    { "7.1", { { "FL", 0.3204f, 0 }, { "FR", 0, 0.3204f }, { "FC", 0.2265f, 0.2265f }, { "LFE", 0, 0 },
               { "BL", 0.2265f, 0 }, { "BR", 0, 0.2265f }, { "SL", 0.2265f, 0 }, { "SR", 0, 0.2265f } } },
    { "7.1(wide)", { { "FL", 0.2929f, 0 }, { "FR", 0, 0.2929f }, { "FC", 0.2071f, 0.2071f }, { "LFE", 0, 0 },
                     { "BL", 0.2071f, 0 }, { "BR", 0, 0.2071f }, { "FLC", 0.2929f, 0 },
                     { "FRC", 0, 0.2929f } } },
};

struct Format
{
    const char* name;
    const char* extension;
    juce::StringArray encode;
    // The layouts the format stores as a known layout (others it keeps as unknown channels).
    std::vector<const char*> layouts;
    float tolerance;
};

TEST (ChannelPlaces, EveryChannelOfASurroundFileLandsWhereItsSpeakerBelongs)
{
    const std::vector<const char*> all = { "3.0", "quad", "5.0", "5.0(side)", "5.1", "5.1(side)", "6.1", "7.1", "7.1(wide)" };
    // FLAC and Vorbis know one order for each count of channels, so side and back layouts are
    // stored alike, and an 8-channel file is a 7.1: its wide variant is not theirs.
    const std::vector<const char*> oneOrderPerCount = { "3.0", "quad", "5.0", "5.0(side)", "5.1", "5.1(side)", "6.1", "7.1" };
    const Format formats[] = {
        { "WAV with a channel mask", "wav", { "-c:a", "pcm_s24le" }, all, 0.001f },
        { "FLAC", "flac", { "-c:a", "flac" }, oneOrderPerCount, 0.001f },
        { "Ogg Vorbis", "ogg", { "-c:a", "libvorbis", "-q:a", "8" }, oneOrderPerCount, 0.02f },
        { "AAC in .m4a", "m4a", { "-c:a", "aac", "-b:a", "512k" }, { "3.0", "quad", "5.0", "5.1", "7.1" }, 0.02f },
        // ffmpeg's Opus encoder writes its 5.0 and 6.1 with the channels in the wrong places
        // (Opus's own decoder, opusdec, reads those files as we do), so they prove nothing here.
        { "Opus", "opus", { "-c:a", "libopus", "-b:a", "512k" }, { "3.0", "quad", "5.1", "7.1" }, 0.02f },
    };
    TempFolder temp;
    for (const auto& format : formats)
    {
        for (const auto& layout : layouts)
        {
            if (std::find_if (format.layouts.begin(), format.layouts.end(),
                              [&] (const char* name) { return juce::String (name) == layout.name; }) == format.layouts.end())
                continue;
            SCOPED_TRACE (juce::String (format.name) + ", " + layout.name);
            const auto channels = (int) layout.places.size();
            const auto file = temp.file (juce::File::createLegalFileName (layout.name) + "." + format.extension);
            juce::StringArray arguments;
            juce::String inputs;
            juce::StringArray map;
            for (int c = 0; c < channels; ++c)
            {
                arguments.addArray ({ "-f", "lavfi", "-i", "aevalsrc=" + juce::String (amplitude) + "*sin(2*PI*"
                                                               + juce::String (toneOf (c)) + "*t):s=48000:d=1.5" });
                inputs << "[" << c << "]";
                // Named, or the join would put a mono input on the centre.
                map.add (juce::String (c) + ".0-" + layout.places[(size_t) c].speaker);
            }
            arguments.addArray ({ "-filter_complex", inputs + "join=inputs=" + juce::String (channels) + ":channel_layout="
                                                         + layout.name + ":map=" + map.joinIntoString ("|") + "[a]",
                                  "-map", "[a]" });
            arguments.addArray (format.encode);
            arguments.add (file.getFullPathName());
            ASSERT_TRUE (ffmpeg (arguments));

            Harness h;
            ASSERT_TRUE (h.processor.show().loadPad (0, file));
            const auto& buffer = h.processor.show().pads().sample (0)->buffer;
            // Half a second from the middle of the sound, clear of any encoder's start.
            constexpr int from = 24000, count = 24000;
            ASSERT_GE (buffer.getNumSamples(), from + count);
            for (int c = 0; c < channels; ++c)
            {
                const auto& place = layout.places[(size_t) c];
                EXPECT_NEAR (weightOf (buffer.getReadPointer (0, from), count, toneOf (c)), place.left, format.tolerance)
                    << place.speaker << " on the left";
                EXPECT_NEAR (weightOf (buffer.getReadPointer (1, from), count, toneOf (c)), place.right, format.tolerance)
                    << place.speaker << " on the right";
            }
        }
    }
}
} // namespace
