#include <gtest/gtest.h>

#include "Fixtures.h"
#include "FfmpegTool.h"
#include "StreamRig.h"

#include "engine/decode/AudioFormats.h"
#include "engine/decode/RateConversion.h"
#include "engine/decode/SampleDecoder.h"
#include "engine/loading/SampleLoad.h"
#include "engine/stream/FileStream.h"

#include <cmath>

namespace
{
using namespace qn::test;

// White noise, another on each channel: any frame out of place shows.
float noise (int channel, int64_t frame)
{
    auto x = (uint32_t) frame * 2654435761u + (uint32_t) channel * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return ((float) (x % 20001u) / 20000.0f - 0.5f) * 0.8f;
}

struct Formats
{
    Formats() { qn::registerAudioFormats (manager); }
    juce::AudioFormatManager manager;
};

juce::AudioFormatManager& formats()
{
    // Made once for the tests' thread; a manager's formats are freed with the test program's
    // leak checks in mind (JUCE's detectors count them at exit).
    static thread_local Formats made;
    return made.manager;
}

// The same file decoded whole, and converted whole, as a short file is.
std::shared_ptr<qn::Sample> wholeSample (const juce::File& file, double rate)
{
    auto sample = std::make_shared<qn::Sample>();
    if (! qn::decodeWholeFile (formats(), file, sample->buffer, sample->sampleRate))
        return nullptr;
    if (qn::worthConverting (sample->sampleRate, rate))
    {
        if (! qn::convertRate (sample->buffer, sample->frames(), sample->sampleRate, rate, sample->buffer))
            return nullptr;
        sample->sampleRate = rate;
    }
    return sample;
}

std::shared_ptr<qn::Sample> streamedSample (const juce::File& file, double rate)
{
    auto sample = qn::decodeSample (formats(), file, {}, rate);
    if (sample != nullptr)
        sample->loudness.set (qn::LoudnessFigures {});
    return sample;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float most = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        most = std::max (most, std::abs (a[i] - b[i]));
    return most;
}

float peakOf (const std::vector<float>& v, size_t from, size_t to)
{
    float most = 0.0f;
    for (size_t i = from; i < std::min (to, v.size()); ++i)
        most = std::max (most, std::abs (v[i]));
    return most;
}

enum class Kind { wav, flac, ogg, mp3 };

juce::File writeLong (const TempFolder& temp, Kind kind, double rate, int channels, double seconds)
{
    const auto frames = (int64_t) (seconds * rate);
    const auto name = juce::String ("long-") + juce::String ((int) rate) + "-" + juce::String (channels);
    switch (kind)
    {
        case Kind::wav: return writeAudio (temp.file (name + ".wav"), Codec::wav, rate, channels, frames, noise);
        case Kind::flac: return writeAudio (temp.file (name + ".flac"), Codec::flac, rate, channels, frames, noise);
        case Kind::ogg: return writeAudio (temp.file (name + ".ogg"), Codec::ogg, rate, channels, frames, noise);
        case Kind::mp3: break;
    }
    const auto wav = writeAudio (temp.file (name + "-source.wav"), Codec::wav, rate, channels, frames, noise);
    const auto mp3 = temp.file (name + ".mp3");
    return ffmpeg ({ "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-b:a", "192k", mp3.getFullPathName() })
               ? mp3
               : juce::File();
}

TEST (Streaming, ALongFilePlaysAsTheSameFileDecodedWhole)
{
    // Played as an offline render plays (waiting for the disk), so that every frame is there:
    // the streamed pad must give the samples of the whole file, decoded and converted at once,
    // through its head, every block's seam, the loop's wrap and level changes.
    struct Case
    {
        const char* what;
        Kind kind;
        double fileRate;
        int channels;
        double hostRate;
        bool loop;
        float tolerance;
    };
    const Case cases[] = {
        { "WAV stereo at the host's rate", Kind::wav, 48000.0, 2, 48000.0, false, 0.0f },
        { "WAV stereo looping", Kind::wav, 48000.0, 2, 48000.0, true, 0.0f },
        { "WAV mono", Kind::wav, 44100.0, 1, 44100.0, false, 0.0f },
        { "WAV 5.1 folded", Kind::wav, 48000.0, 6, 48000.0, true, 0.0f },
        { "FLAC 44.1 kHz in a 48 kHz host, looping", Kind::flac, 44100.0, 2, 48000.0, true, 0.0f },
        { "Ogg Vorbis 48 kHz in a 44.1 kHz host", Kind::ogg, 48000.0, 2, 44100.0, false, 0.0f },
        { "MP3 44.1 kHz in a 48 kHz host, looping", Kind::mp3, 44100.0, 2, 48000.0, true, 1e-6f },
        // An MP3 decoder that seeks restarts its synthesis filter: the frames after it differ
        // from a decode from the start in their last bits (about -135 dB).
        { "MP3 at the host's rate", Kind::mp3, 48000.0, 1, 48000.0, false, 1e-6f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto file = writeLong (temp, c.kind, c.fileRate, c.channels, qn::streamAfterSeconds + 1.0);
        ASSERT_TRUE (file.existsAsFile());
        auto streamed = streamedSample (file, c.hostRate);
        auto whole = wholeSample (file, c.hostRate);
        ASSERT_TRUE (streamed != nullptr && whole != nullptr);
        ASSERT_TRUE (streamed->stream != nullptr);
        EXPECT_EQ (whole->stream, nullptr);
        EXPECT_EQ (streamed->frames(), whole->frames());
        EXPECT_LT (streamed->inMemory(), whole->frames() / 4);

        StreamRig a (c.hostRate), b (c.hostRate);
        for (auto* rig : { &a, &b })
        {
            rig->loop[0] = c.loop ? 1.0f : 0.0f;
            rig->publish (0, rig == &a ? streamed : whole);
            rig->voices.fire (0);
        }
        const auto seconds = [&] (double s) { return (int) (s * c.hostRate); };
        // Past the end, or past the loop's wrap into the head and the blocks after it.
        const auto length = seconds (qn::streamAfterSeconds + 1.0);
        const auto total = length + seconds (c.loop ? 7.0 : 0.5);
        for (int done = 0; done < total; done += a.block)
        {
            // Levels changed while it plays, gliding the same way in both.
            if (done == seconds (8.0) / a.block * a.block || done == seconds (20.0) / a.block * a.block)
                for (auto* rig : { &a, &b })
                    rig->gainDb[0] = done < seconds (10.0) ? -6.0f : 3.0f;
            a.runBlock (true);
            b.runBlock (false);
        }
        EXPECT_LE (largestDifference (a.left, b.left), c.tolerance);
        EXPECT_LE (largestDifference (a.right, b.right), c.tolerance);
        EXPECT_GT (peakOf (a.left, (size_t) length - 1000, (size_t) length), 0.01f);
        if (c.loop)
        {
            EXPECT_GT (peakOf (a.left, (size_t) total - 1000, (size_t) total), 0.01f);
        }
        EXPECT_EQ (a.voices.starvedFrames (0), 0);
        EXPECT_EQ (a.voices.streamFault (0), qn::StreamSlot::Fault::none);
    }
}
} // namespace
