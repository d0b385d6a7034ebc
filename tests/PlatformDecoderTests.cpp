// Files that other programs made, decoded as FFmpeg's own command line decodes them: each is
// made here by the ffmpeg command from a generated signal, loaded on a pad, and compared with
// `ffmpeg -f f32le` of the same file.
#include <gtest/gtest.h>

#include "FfmpegTool.h"
#include "Fixtures.h"

namespace
{
using namespace qn::test;

// The file as ffmpeg decodes it, in interleaved float channels.
std::vector<float> ffmpegStereo (const juce::File& file, const TempFolder& temp, const juce::StringArray& inputOptions = {},
                                 const juce::StringArray& outputOptions = {})
{
    const auto raw = temp.file (file.getFileName() + ".raw");
    auto arguments = inputOptions;
    arguments.addArray ({ "-i", file.getFullPathName() });
    arguments.addArray (outputOptions);
    arguments.addArray ({ "-f", "f32le", "-c:a", "pcm_f32le", raw.getFullPathName() });
    if (! ffmpeg (arguments))
        return {};
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    std::vector<float> samples (bytes.getSize() / sizeof (float));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (float));
    return samples;
}

// The largest difference between the pad's sample and the start of ffmpeg's interleaved stereo
// (which goes on into the encoder's padding where the container says the sound ends sooner);
// -1 when ffmpeg's is shorter.
float largestDifference (const qn::Sample& sample, const std::vector<float>& stereo)
{
    if ((size_t) sample.frames() * 2 > stereo.size())
        return -1.0f;
    float largest = 0.0f;
    for (int i = 0; i < sample.frames(); ++i)
        for (int c = 0; c < 2; ++c)
            largest = std::max (largest, std::abs (sample.buffer.getSample (c, i) - stereo[(size_t) (2 * i + c)]));
    return largest;
}

constexpr int sourceFrames = 72'000;

// A different tone on each side, so that a swap or a lost side shows.
const juce::StringArray stereoSource { "-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.25*sin(2*PI*660*t):s=48000:d=1.5" };

// Six tones, one per channel of a 5.1 layout.
juce::StringArray surroundSource()
{
    juce::StringArray arguments;
    for (const auto* f : { "100", "200", "300", "400", "500", "600" })
        arguments.addArray ({ "-f", "lavfi", "-i", juce::String ("sine=f=") + f + ":r=48000:d=1.5" });
    arguments.addArray ({ "-filter_complex", "[0][1][2][3][4][5]join=inputs=6:channel_layout=5.1[a]", "-map", "[a]" });
    return arguments;
}

TEST (PlatformDecoder, FilesFromOtherProgramsPlayAsFfmpegDecodesThem)
{
    struct Case
    {
        const char* what;
        const char* name;
        juce::StringArray encode;
        bool coverArt = false;
    };
    const Case cases[] = {
        { "AAC in .m4a", "aac.m4a", { "-c:a", "aac", "-b:a", "128k" } },
        { "ALAC in .m4a", "alac.m4a", { "-c:a", "alac" } },
        { "PCM in .caf", "pcm.caf", { "-c:a", "pcm_s24le" } },
        { "ALAC in .caf", "alac.caf", { "-c:a", "alac" } },
        { "Opus", "speech.opus", { "-c:a", "libopus", "-b:a", "96k" } },
        { "Ogg Vorbis named .oga", "vorbis.oga", { "-c:a", "libvorbis" } },
        { "64-bit float WAV", "double.wav", { "-c:a", "pcm_f64le" } },
        { "mu-law WAV", "mulaw.wav", { "-c:a", "pcm_mulaw" } },
        { "A-law WAV", "alaw.wav", { "-c:a", "pcm_alaw" } },
        { "AAC in .m4a with cover art", "cover.m4a", { "-c:a", "aac", "-c:v", "mjpeg", "-disposition:v", "attached_pic" }, true },
    };
    TempFolder temp;
    const auto cover = temp.file ("cover.jpg");
    ASSERT_TRUE (ffmpeg ({ "-f", "lavfi", "-i", "color=c=teal:s=64x64:d=1", "-frames:v", "1", cover.getFullPathName() }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.file (c.name);
        auto arguments = stereoSource;
        if (c.coverArt)
            arguments.addArray ({ "-i", cover.getFullPathName(), "-map", "0", "-map", "1" });
        arguments.addArray (c.encode);
        arguments.add (file.getFullPathName());
        ASSERT_TRUE (ffmpeg (arguments));

        Harness h;
        ASSERT_TRUE (h.processor.show().loadPad (0, file));
        const auto expected = ffmpegStereo (file, temp);
        ASSERT_FALSE (expected.empty());
        // The same library decodes both: the same samples, from the first of the sound to its
        // last, without the encoder's priming or padding.
        const auto& sample = *h.processor.show().pads().sample (0);
        EXPECT_EQ (sample.frames(), sourceFrames);
        EXPECT_EQ (largestDifference (sample, expected), 0.0f);

        // And played at the file's own rate, the Speaker pair is those samples.
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (sourceFrames);
        float played = 0.0f;
        for (int i = 0; i < sourceFrames; ++i)
            played = std::max ({ played, std::abs (h.speakerLeft[(size_t) i] - expected[(size_t) (2 * i)]),
                                 std::abs (h.speakerRight[(size_t) i] - expected[(size_t) (2 * i + 1)]) });
        EXPECT_EQ (played, 0.0f);
    }
}

TEST (PlatformDecoder, SurroundFilesKeepTheirCentreInBothEars)
{
    struct Case
    {
        const char* what;
        const char* name;
        juce::StringArray encode;
        // The decoder ffmpeg is to use: the one the pad's reader uses.
        juce::StringArray decoder;
        float tolerance = 1.0e-6f;
    };
    const Case cases[] = {
        { "WAV with a 5.1 channel mask", "surround.wav", { "-c:a", "pcm_s16le" }, {} },
        { "FLAC", "surround.flac", { "-c:a", "flac" }, {} },
        // ffmpeg's own Vorbis decoder puts the channels in its order (libvorbis's, through
        // ffmpeg, keeps Vorbis's order under ffmpeg's names); its floats differ slightly.
        { "Ogg Vorbis", "surround.ogg", { "-c:a", "libvorbis", "-q:a", "8" }, { "-c:a", "vorbis" }, 1.0e-4f },
        { "AAC in .m4a", "surround.m4a", { "-c:a", "aac", "-b:a", "384k" }, {} },
    };
    TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = temp.file (c.name);
        auto arguments = surroundSource();
        arguments.addArray (c.encode);
        arguments.add (file.getFullPathName());
        ASSERT_TRUE (ffmpeg (arguments));

        Harness h;
        ASSERT_TRUE (h.processor.show().loadPad (0, file));
        // FFmpeg's standard downmix, held to full scale as it is for 16-bit output.
        const auto expected = ffmpegStereo (file, temp, c.decoder, { "-ac", "2", "-af", "aresample=rematrix_maxval=1" });
        ASSERT_FALSE (expected.empty());
        const auto& sample = *h.processor.show().pads().sample (0);
        EXPECT_EQ (sample.frames(), sourceFrames);
        // The same weights, summed in another order.
        const auto difference = largestDifference (sample, expected);
        EXPECT_GE (difference, 0.0f) << "ffmpeg's is shorter";
        EXPECT_LE (difference, c.tolerance);
    }
}

TEST (PlatformDecoder, AFileWithoutSoundOrWithBrokenBytesIsRefused)
{
    TempFolder temp;
    const auto pictureOnly = temp.file ("picture.mka");
    ASSERT_TRUE (ffmpeg ({ "-f", "lavfi", "-i", "color=c=red:s=16x16:d=1", "-c:v", "mjpeg", "-f", "matroska",
                           pictureOnly.getFullPathName() }));
    const auto whole = temp.file ("whole.m4a");
    auto arguments = stereoSource;
    arguments.addArray ({ "-c:a", "aac", whole.getFullPathName() });
    ASSERT_TRUE (ffmpeg (arguments));
    juce::MemoryBlock bytes;
    whole.loadFileAsData (bytes);

    const auto truncated = temp.file ("truncated.m4a");
    truncated.replaceWithData (bytes.getData(), bytes.getSize() / 3);
    const auto words = temp.file ("words.opus");
    words.replaceWithText ("OggS is how it starts, and then it is only words");
    const auto noise = temp.file ("noise.caf");
    {
        juce::Random random (7);
        juce::MemoryOutputStream out;
        for (int i = 0; i < 4096; ++i)
            out.writeByte ((char) random.nextInt (256));
        noise.replaceWithData (out.getData(), out.getDataSize());
    }

    struct Case
    {
        const char* what;
        juce::File file;
        bool mayLoad;
    };
    const Case cases[] = {
        { "a picture and no sound", pictureOnly, false },
        { "words named .opus", words, false },
        { "random bytes named .caf", noise, false },
        // Whatever part of it decodes may play; nothing may crash.
        { "the first third of an .m4a", truncated, true },
    };
    for (const auto& c : cases)
    {
        Harness h;
        const auto loaded = h.processor.show().loadPad (0, c.file);
        if (! c.mayLoad)
        {
            EXPECT_FALSE (loaded) << c.what;
        }
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (4800);
    }
}
} // namespace
