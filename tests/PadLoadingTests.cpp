#include <gtest/gtest.h>

#include <array>
#include <cmath>
#if ! defined(_WIN32) // POSIX only
 #include <sys/resource.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <sys/wait.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <unistd.h>
#endif

#include "Fixtures.h"
#include "engine/decode/AudioFormats.h"
#include "engine/decode/SampleDecoder.h"

namespace
{
using namespace qn::test;

// Each channel holds its own constant, so a decoded buffer shows which channel went where.
float channelMark (int channel, int64_t)
{
    // Gives 0.125 for the first channel, 0.25 for the second, and 0.75 for the sixth. Multiples of
    // an eighth are exact both in float and in integer samples, so tests can compare them without
    // a tolerance, and six channels stay below full scale.
    return 0.125f * (float) (channel + 1);
}

struct FormatCase
{
    const char* name;
    Codec codec;
    const char* extension;
    // Largest error allowed for a sample; ogg is lossy and needs far more room than the rest.
    float tolerance;
};

TEST (PadLoading, DecodesEachWritableFormatIntoTwoChannelsWithTwoZeroFrames)
{
    const FormatCase cases[] = {
        { "wav", Codec::wav, ".wav", 1e-6f },
        { "aiff", Codec::aiff, ".aiff", 1e-6f },
        { "aif", Codec::aiff, ".aif", 1e-6f },
        { "flac", Codec::flac, ".flac", 1e-6f },
        { "ogg", Codec::ogg, ".ogg", 0.02f },
    };
    TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qn::PadsProcessor p;
        const auto file = writeAudio (temp.file (juce::String ("tone") + c.extension), c.codec, 44100.0, 2, 22050,
                                      channelMark);
        ASSERT_TRUE (p.show().loadPad (3, file));

        const auto held = p.show().pads().sample (3);
        ASSERT_TRUE (held);
        const auto& sample = *held;
        EXPECT_EQ (sample.sampleRate, 44100.0);
        ASSERT_EQ (sample.buffer.getNumChannels(), 2);
        ASSERT_EQ (sample.buffer.getNumSamples(), 22050 + 2);
        for (int ch = 0; ch < 2; ++ch)
        {
            // Away from the edges, where a lossy codec's filters settle.
            EXPECT_NEAR (sample.buffer.getSample (ch, 11000), 0.125f * (float) (ch + 1), c.tolerance);
            EXPECT_EQ (sample.buffer.getSample (ch, 22050), 0.0f);
            EXPECT_EQ (sample.buffer.getSample (ch, 22051), 0.0f);
        }
        const auto& content = p.show().pads().content (3);
        EXPECT_EQ (content.name, "tone");
        EXPECT_EQ (content.path, file.getFullPathName());
        EXPECT_DOUBLE_EQ (content.seconds, 0.5);
        EXPECT_FALSE (content.missing);
        EXPECT_TRUE (p.show().pads().hasUnseenChange (3));
    }
}

TEST (PadLoading, DecodesMp3)
{
    qn::PadsProcessor p;
    ASSERT_TRUE (p.show().loadPad (0, fixture ("tone-440hz-0.5s.mp3")));
    const auto held = p.show().pads().sample (0);
    ASSERT_TRUE (held);
    const auto& sample = *held;
    EXPECT_EQ (sample.sampleRate, 44100.0);
    EXPECT_NEAR (p.show().pads().content (0).seconds, 0.5, 0.06);
    EXPECT_GT (sample.buffer.getMagnitude (0, 0, sample.buffer.getNumSamples()), 0.05f);
    EXPECT_EQ (p.show().pads().content (0).name, "tone-440hz-0.5s");
}

// Decodes the file twice, once by one reader and once split between two, and requires identical
// samples. ASSERT leaves just this function, so the caller goes on to its next file.
void expectSameInHalves (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::AudioBuffer<float> whole, halves;
    double rateWhole = 0.0, rateHalves = 0.0;
    // The last argument decides when a file is split: the largest int keeps it whole, and 1 splits
    // even a short one.
    ASSERT_TRUE (qn::decodeWholeFile (formats, file, whole, rateWhole, {}, std::numeric_limits<int>::max()));
    ASSERT_TRUE (qn::decodeWholeFile (formats, file, halves, rateHalves, {}, 1));
    ASSERT_EQ (whole.getNumSamples(), halves.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        // Gathers the first differing frame and the largest difference, and reports them once for
        // each channel. Checking inside the loop could print a failure for each of 150001 frames,
        // while the place of the first one tells whether the split is to blame.
        int firstDifferent = -1;
        float largest = 0.0f;
        for (int k = 0; k < whole.getNumSamples(); ++k)
        {
            const auto d = std::abs (whole.getSample (ch, k) - halves.getSample (ch, k));
            if (d > 0.0f && firstDifferent < 0)
                firstDifferent = k;
            largest = std::max (largest, d);
        }
        EXPECT_EQ (firstDifferent, -1) << file.getFileName() << " channel " << ch << ": differs by up to "
                                       << largest << " of " << whole.getNumSamples() << " frames";
    }
}

TEST (PadLoading, DecodingInTwoHalvesGivesTheSameSamples)
{
    // Long files decode on two threads, the second reader starting in the middle; every
    // frame must come out as one reader from the start would give it.
    const FormatCase cases[] = {
        { "wav", Codec::wav, ".wav", 0.0f },
        { "aiff", Codec::aiff, ".aiff", 0.0f },
        { "flac", Codec::flac, ".flac", 0.0f },
        { "ogg", Codec::ogg, ".ogg", 0.0f },
    };
    TempFolder temp;
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The odd length cannot be cut into equal halves. Neighbouring frames differ widely, so a
        // reader one frame out shows at once: on the first channel frame 0 is -1000 / 1500, about
        // -0.667, and frame 1 is (7919 % 2001 - 1000) / 1500, about 0.611.
        const auto file = writeAudio (temp.file (juce::String ("noise") + c.extension), c.codec, 48000.0, 2, 150001,
                                      [] (int ch, int64_t f) { return (float) ((f * 7919 + ch * 31) % 2001 - 1000) / 1500.0f; });
        expectSameInHalves (formats, file);
    }
    // A decoder that restarts at a seek (JUCE's own MP3 decoder did) would differ audibly at
    // the split of a noisy file.
    expectSameInHalves (formats, fixture ("tone-440hz-0.5s.mp3"));
    expectSameInHalves (formats, fixture ("pink-noise-1s.mp3"));
}

TEST (PadLoading, FilesFoundByFuzzingLoadSafely)
{
    // Whatever a decoder makes of these, loading and playing them must stay inside its memory
    // (the sanitizer builds run this too), and a header that cannot be true is refused.
    struct Case
    {
        const char* file;
        const char* found;
        bool refused;
    };
    const Case cases[] = {
        { "crafted-layer3.mp3", "made JUCE's own MP3 decoder index past its arrays", false },
        { "aac-changes-shape.aac", "raw AAC whose frames change shape midway: FFmpeg's converter read past them", false },
        { "flac-claims-billions.flac", "a FLAC header claiming billions of frames in 7 kB, over MP3 bytes", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.file) + ": " + c.found);
        Harness h (512);
        h.setParameter (qn::ids::loop (0), 1.0f);
        const bool loaded = h.processor.show().loadPad (0, fixture (c.file));
        EXPECT_EQ (loaded, h.processor.show().pads().sample (0) != nullptr);
        if (c.refused)
        {
            EXPECT_FALSE (loaded);
        }
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (4096);
        EXPECT_EQ (h.processor.voices().isPlaying (0), loaded);
    }
}

TEST (PadLoading, MapsSourceChannelsOntoTwo)
{
    struct ChannelCase
    {
        int channels;
        Codec codec;
        float left, right;
    };
    const ChannelCase cases[] = {
        { 1, Codec::wav, 0.125f, 0.125f },  // mono into both
        { 2, Codec::wav, 0.125f, 0.25f },
        // AIFF says nothing of which channel is where: the first two of six play.
        { 6, Codec::aiff, 0.125f, 0.25f },
    };
    TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        qn::PadsProcessor p;
        const auto file = writeAudio (temp.file ("ch" + juce::String (c.channels) + (c.codec == Codec::wav ? ".wav" : ".aiff")),
                                      c.codec, 48000.0, c.channels, 480, channelMark, c.codec == Codec::wav ? 32 : 24);
        ASSERT_TRUE (p.show().loadPad (0, file));
        const auto held = p.show().pads().sample (0);
        ASSERT_TRUE (held);
        const auto& b = held->buffer;
        ASSERT_EQ (b.getNumChannels(), 2);
        EXPECT_EQ (b.getSample (0, 100), c.left);
        EXPECT_EQ (b.getSample (1, 100), c.right);
    }
}

TEST (PadLoading, PlaysFilesLongerThanTwentyMinutesToTheirEnd)
{
    // 1300 s at a low rate keeps the file small: 10.4 million 8-bit frames. Played as an
    // offline render plays, waiting for the disk.
    TempFolder temp;
    Harness h (4096, 8000.0);
    h.processor.setNonRealtime (true);
    const auto file = writeAudio (temp.file ("long.wav"), Codec::wav, 8000.0, 1, 10'400'000,
                                  [] (int, int64_t f) { return f < 9'600'000 ? 0.5f : -0.5f; }, 8);
    ASSERT_TRUE (h.processor.show().loadPad (0, file));
    EXPECT_DOUBLE_EQ (h.processor.show().pads().content (0).seconds, 1300.0);
    const auto held = h.processor.show().pads().sample (0);
    ASSERT_TRUE (held && held->stream);
    EXPECT_LT (held->inMemory(), 100'000);
    h.setParameter (qn::ids::loudness, 0.0f);
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (10'404'096);
    const auto at = [&] (double seconds) { return h.speakerLeft[(size_t) (seconds * 8000.0)]; };
    EXPECT_NEAR (at (1199.9), 0.5f, 0.01f);
    EXPECT_NEAR (at (1250.0), -0.5f, 0.01f);
    EXPECT_NEAR (at (1299.99), -0.5f, 0.01f);
    EXPECT_EQ (at (1300.1), 0.0f);
}

TEST (PadLoading, RefusesWithoutChangingThePad)
{
    TempFolder temp;
    const auto good = writeAudio (temp.file ("good.wav"), Codec::wav, 48000.0, 2, 480, channelMark);

    // WAV content under a name no format lists: refused by its extension, never opened.
    const auto textNamed = temp.file ("notes.txt");
    good.copyFileTo (textNamed);
    const auto garbage = temp.file ("garbage.wav");
    garbage.replaceWithText ("this is not a RIFF file at all, just some words");
    const auto empty = writeAudio (temp.file ("empty.wav"), Codec::wav, 48000.0, 2, 0, channelMark);
    const auto absent = temp.file ("absent.wav");

    struct RefusalCase
    {
        const char* what;
        int pad;
        juce::File file;
    };
    const RefusalCase cases[] = {
        { "past the last page", qn::numPads, good }, { "pad -1", -1, good },         { "text extension", 1, textNamed },
        { "corrupt header", 1, garbage }, { "zero frames", 1, empty }, { "absent file", 1, absent },
    };

    Harness h;
    auto& p = h.processor;
    ASSERT_TRUE (p.show().loadPad (1, good));
    const auto before = p.show().pads().sample (1);
    h.run (h.block);  // the audio thread takes the load
    ASSERT_FALSE (p.show().pads().hasUnseenChange (1));

    for (const auto& c : cases)
    {
        EXPECT_FALSE (p.show().loadPad (c.pad, c.file)) << c.what;
        EXPECT_EQ (p.show().pads().sample (1), before) << c.what;
        EXPECT_EQ (p.show().pads().content (1).path, good.getFullPathName()) << c.what;
        EXPECT_FALSE (p.show().pads().hasUnseenChange (1)) << c.what;
    }
}

// Runs only when FailedAllocationLeavesThePadUnchanged starts this program again for it: a
// fresh process, whose heap holds nothing freed by earlier tests, with its address space
// capped just above what it uses, so that a file of 1.4 million frames (11 MB decoded, short
// enough to be held whole) cannot be allocated.
#if ! defined(_WIN32) // an address-space limit by setrlimit
TEST (PadLoadingChild, LoadUnderAnAddressSpaceLimit)
{
    const auto* big = std::getenv ("QN_CHILD_BIG_FILE");
    const auto* small = std::getenv ("QN_CHILD_SMALL_FILE");
    if (big == nullptr || small == nullptr)
        GTEST_SKIP() << "started by FailedAllocationLeavesThePadUnchanged";

    qn::PadsProcessor p;
    ASSERT_TRUE (p.show().loadPad (0, juce::File (small)));
    const auto before = p.show().pads().sample (0);
    // The small file's loudness is measured on a worker: the cap waits until that job has
    // ended, or its allocations would take the room meant for the load below, on a busy
    // machine, and fail where nothing expects them to.
    p.show().waitForMeasurements();

    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%lu", &pages) != 1)
            pages = 0;
        std::fclose (statm);
    }
    ASSERT_GT (pages, 0u);
    const auto room = pages * (unsigned long) sysconf (_SC_PAGESIZE) + (4ul << 20);
    rlimit limit { room, room };
    ASSERT_EQ (setrlimit (RLIMIT_AS, &limit), 0);

    EXPECT_FALSE (p.show().loadPad (0, juce::File (big)));
    EXPECT_EQ (p.show().pads().sample (0), before);
    EXPECT_EQ (p.show().pads().content (0).path, juce::String (small));
}
#endif

#if ! defined(_WIN32) // an address-space limit by setrlimit
TEST (PadLoading, FailedAllocationLeavesThePadUnchanged)
{
#if QN_SANITIZED
    GTEST_SKIP() << "sanitizers reserve terabytes of address space and stop on a failed allocation";
#endif
    TempFolder temp;
    const auto big = writeAudio (temp.file ("big.wav"), Codec::wav, 48000.0, 2, 1'400'000,
                                 [] (int, int64_t f) { return (float) (f % 100) / 100.0f; }, 16);
    const auto small = writeAudio (temp.file ("small.wav"), Codec::wav, 48000.0, 2, 480, channelMark);

    ::setenv ("QN_CHILD_BIG_FILE", big.getFullPathName().toRawUTF8(), 1);
    ::setenv ("QN_CHILD_SMALL_FILE", small.getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const bool started = child.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                          "--gtest_filter=PadLoadingChild.*" });
    ::unsetenv ("QN_CHILD_BIG_FILE");
    ::unsetenv ("QN_CHILD_SMALL_FILE");
    ASSERT_TRUE (started);
    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    EXPECT_EQ (child.getExitCode(), 0u) << "the child died instead of refusing the file";
}
#endif

// A 16-bit PCM WAV written by hand, so that its header can say what it likes.
juce::File rawWav (const juce::File& file, int channels, uint32_t rate, uint32_t claimedDataBytes, int framesPresent)
{
    // The stream writes numbers with the low byte first, as WAV wants them.
    juce::MemoryOutputStream out;
    const auto blockAlign = channels * 2;
    out.write ("RIFF", 4);
    // The 36 bytes are the rest of the header after this field: 4 for WAVE, 24 for the format
    // chunk and 8 for the data chunk's own header.
    out.writeInt ((int) (claimedDataBytes + 36));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * (uint32_t) blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort (16);
    out.write ("data", 4);
    // The claimed size goes in as given, whatever number of frames follows; a test uses the gap
    // between the two.
    out.writeInt ((int) claimedDataBytes);
    for (int i = 0; i < framesPresent * channels; ++i)
        out.writeShort (8000);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// An AIFF whose sample rate is given as the 80-bit extended bytes of its header.
juce::File rawAiff (const juce::File& file, const std::array<uint8_t, 10>& rate, int frames)
{
    // The body is built first because the outer FORM header has to state its size.
    juce::MemoryOutputStream body;
    body.write ("AIFF", 4);
    body.write ("COMM", 4);
    // The COMM chunk's 18 bytes are 2 for the channels, 4 for the frame count, 2 for the bit depth
    // and 10 for the rate.
    body.writeIntBigEndian (18);
    body.writeShortBigEndian (2);
    body.writeIntBigEndian (frames);
    body.writeShortBigEndian (16);
    body.write (rate.data(), rate.size());
    body.write ("SSND", 4);
    // Two 4-byte fields, both zero here, come before the audio and count towards the chunk's size;
    // a stereo frame of 16-bit samples adds 4 bytes.
    body.writeIntBigEndian (8 + frames * 4);
    body.writeIntBigEndian (0);
    body.writeIntBigEndian (0);
    for (int i = 0; i < frames * 2; ++i)
        body.writeShortBigEndian (8000);
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) body.getDataSize());
    out << body.getMemoryBlock();
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// The 80-bit extended form of a positive finite rate.
std::array<uint8_t, 10> extended (double value)
{
    int exponent = 0;
    const auto mantissa = std::frexp (value, &exponent);  // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    // Scaling a mantissa of at least 0.5 by 2^64 sets the top bit, and this format stores that
    // leading 1 explicitly, unlike a double.
    const auto bits = (uint64_t) std::ldexp (mantissa, 64);
    // The format counts its mantissa from 1 up to 2, where frexp gives half of that, hence the -
    // 1; 16383 is the bias. For 48000, which is 0.732421875 * 2^16, this gives 16398, and the
    // bytes are 40 0E BB 80 followed by zeros.
    const auto biased = (uint16_t) (exponent - 1 + 16383);
    std::array<uint8_t, 10> bytes {};
    bytes[0] = (uint8_t) (biased >> 8);
    bytes[1] = (uint8_t) biased;
    for (int i = 0; i < 8; ++i)
        bytes[(size_t) (2 + i)] = (uint8_t) (bits >> (56 - 8 * i));
    return bytes;
}

TEST (PadLoading, HostileHeadersAreRefusedOrBoundedByTheFile)
{
    TempFolder temp;
    const std::array<uint8_t, 10> zeroRate {};
    const std::array<uint8_t, 10> infiniteRate { 0x7f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 };

    struct Case
    {
        const char* what;
        juce::File file;
        int framesLoaded;  // -1: refused
    };
    const Case cases[] = {
        { "two billion bytes claimed, 4800 frames present", rawWav (temp.file ("claims.wav"), 2, 48000, 0x7ffff000u, 4800), 4800 },
        { "2000 channels", rawWav (temp.file ("wide.wav"), 2000, 48000, 2000 * 2 * 10, 10), -1 },
        { "rate 0 Hz", rawWav (temp.file ("rate0.wav"), 2, 0, 400, 100), -1 },
        { "AIFF at 48 kHz", rawAiff (temp.file ("fine.aiff"), extended (48000.0), 100), 100 },
        { "AIFF rate 0", rawAiff (temp.file ("zero.aiff"), zeroRate, 100), -1 },
        { "AIFF rate infinite", rawAiff (temp.file ("inf.aiff"), infiniteRate, 100), -1 },
        { "AIFF rate 0.001 Hz", rawAiff (temp.file ("slow.aiff"), extended (0.001), 100), -1 },
        { "AIFF rate 1 GHz", rawAiff (temp.file ("fast.aiff"), extended (1e9), 100), -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const bool loop : { false, true })
        {
            Harness h (512);
            h.setParameter (qn::ids::loop (0), loop ? 1.0f : 0.0f);
            const bool loaded = h.processor.show().loadPad (0, c.file);
            ASSERT_EQ (loaded, c.framesLoaded >= 0);
            if (loaded)
            {
                // At most the frames the file's bytes could hold, header included.
                const auto frames = h.processor.show().pads().sample (0)->frames();
                EXPECT_GE (frames, c.framesLoaded);
                EXPECT_LE (frames, c.framesLoaded + 16);
            }
            // Whatever was accepted plays and ends (or loops) without hanging the audio thread.
            h.processor.commands().send (qn::ShowCommand::fire (0));
            h.run (48000);
            EXPECT_EQ (h.processor.voices().isPlaying (0), loaded && loop);
        }
    }
}

TEST (PadLoading, ClearMarkMissingAndSwapKeepTheThreePadStates)
{
    TempFolder temp;
    Harness h;
    auto& p = h.processor;
    const auto& pads = p.show().pads();
    const auto a = writeAudio (temp.file ("alpha.wav"), Codec::wav, 48000.0, 2, 4800, channelMark);
    ASSERT_TRUE (p.show().loadPad (0, a));

    p.show().markPadMissing (1, "/somewhere/gone/beta.flac");
    EXPECT_FALSE (pads.sample (1));
    EXPECT_EQ (pads.content (1).name, "beta");
    EXPECT_EQ (pads.content (1).path, "/somewhere/gone/beta.flac");
    EXPECT_TRUE (pads.content (1).missing);
    EXPECT_EQ (pads.content (1).seconds, 0.0);

    const auto sampleA = pads.sample (0);
    h.run (h.block);  // the audio thread takes both changes
    ASSERT_FALSE (pads.hasUnseenChange (0));
    ASSERT_FALSE (pads.hasUnseenChange (1));
    p.show().swapPads (0, 1);
    EXPECT_EQ (pads.sample (1), sampleA);
    EXPECT_FALSE (pads.sample (0));
    EXPECT_EQ (pads.content (0).name, "beta");
    EXPECT_TRUE (pads.content (0).missing);
    EXPECT_EQ (pads.content (1).name, "alpha");
    EXPECT_FALSE (pads.content (1).missing);
    EXPECT_DOUBLE_EQ (pads.content (1).seconds, 0.1);
    EXPECT_FALSE (pads.hasUnseenChange (0)) << "an exchange is not a change";
    EXPECT_FALSE (pads.hasUnseenChange (1));

    h.run (h.block);
    ASSERT_FALSE (pads.hasUnseenChange (1));
    p.show().clearPad (1);
    EXPECT_FALSE (pads.sample (1));
    EXPECT_TRUE (pads.content (1).name.isEmpty());
    EXPECT_TRUE (pads.content (1).path.isEmpty());
    EXPECT_FALSE (pads.content (1).missing);
    EXPECT_EQ (pads.content (1).seconds, 0.0);
    EXPECT_TRUE (pads.hasUnseenChange (1));
}

TEST (PadLoading, MissingPathMayBeRelativeOrOdd)
{
    qn::PadsProcessor p;
    p.show().markPadMissing (2, "relative/name.with.dots.wav");
    EXPECT_EQ (p.show().pads().content (2).name, "name.with.dots");
    EXPECT_TRUE (p.show().pads().content (2).missing);
}
} // namespace
