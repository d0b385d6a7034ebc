#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Fixtures.h"
#include "engine/SampleDecoder.h"

namespace
{
using namespace qn::test;

// Each channel holds its own constant, so a decoded buffer shows which channel went where.
float channelMark (int channel, int64_t)
{
    return 0.125f * (float) (channel + 1);
}

struct FormatCase
{
    const char* name;
    Codec codec;
    const char* extension;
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
        PadsProcessor p;
        const auto file = writeAudio (temp.file (juce::String ("tone") + c.extension), c.codec, 44100.0, 2, 22050,
                                      channelMark);
        ASSERT_TRUE (p.loadPad (3, file));

        const auto& sample = *p.padSample[3];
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
        EXPECT_EQ (p.padName[3], "tone");
        EXPECT_EQ (p.padPath[3], file.getFullPathName());
        EXPECT_DOUBLE_EQ (p.padSeconds[3], 0.5);
        EXPECT_FALSE (p.padMissing[3]);
        EXPECT_TRUE (p.padChanged[3].load());
    }
}

TEST (PadLoading, DecodesMp3)
{
    PadsProcessor p;
    ASSERT_TRUE (p.loadPad (0, fixture ("tone-440hz-0.5s.mp3")));
    const auto& sample = *p.padSample[0];
    EXPECT_EQ (sample.sampleRate, 44100.0);
    EXPECT_NEAR (p.padSeconds[0], 0.5, 0.06);
    EXPECT_GT (sample.buffer.getMagnitude (0, 0, sample.buffer.getNumSamples()), 0.05f);
    EXPECT_EQ (p.padName[0], "tone-440hz-0.5s");
}

void expectSameInHalves (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::AudioBuffer<float> whole, halves;
    double rateWhole = 0.0, rateHalves = 0.0;
    ASSERT_TRUE (qn::decodeWholeFile (formats, file, whole, rateWhole, std::numeric_limits<int>::max()));
    ASSERT_TRUE (qn::decodeWholeFile (formats, file, halves, rateHalves, 1));
    ASSERT_EQ (whole.getNumSamples(), halves.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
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
    formats.registerBasicFormats();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = writeAudio (temp.file (juce::String ("noise") + c.extension), c.codec, 48000.0, 2, 150001,
                                      [] (int ch, int64_t f) { return (float) ((f * 7919 + ch * 31) % 2001 - 1000) / 1500.0f; });
        expectSameInHalves (formats, file);
    }
    // MP3's decoder restarts at a seek, and a noisy file then differs audibly at the split:
    // MP3 must stay with one reader.
    expectSameInHalves (formats, fixture ("tone-440hz-0.5s.mp3"));
    expectSameInHalves (formats, fixture ("pink-noise-1s.mp3"));
}

TEST (PadLoading, MapsSourceChannelsOntoTwo)
{
    struct ChannelCase
    {
        int channels;
        float left, right;
    };
    const ChannelCase cases[] = {
        { 1, 0.125f, 0.125f },  // mono into both
        { 2, 0.125f, 0.25f },
        { 6, 0.125f, 0.25f },   // the first two of six
    };
    TempFolder temp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        PadsProcessor p;
        const auto file = writeAudio (temp.file ("ch" + juce::String (c.channels) + ".wav"), Codec::wav, 48000.0,
                                      c.channels, 480, channelMark, 32);
        ASSERT_TRUE (p.loadPad (0, file));
        const auto& b = p.padSample[0]->buffer;
        ASSERT_EQ (b.getNumChannels(), 2);
        EXPECT_EQ (b.getSample (0, 100), c.left);
        EXPECT_EQ (b.getSample (1, 100), c.right);
    }
}

TEST (PadLoading, CutsFilesAtTwentyMinutes)
{
    // 1300 s at a low rate keeps the file small: 1.3 million 8-bit frames.
    TempFolder temp;
    PadsProcessor p;
    const auto file = writeAudio (temp.file ("long.wav"), Codec::wav, 1000.0, 1, 1'300'000,
                                  [] (int, int64_t f) { return f < 1'200'000 ? 0.5f : -0.5f; }, 8);
    ASSERT_TRUE (p.loadPad (0, file));
    const auto& b = p.padSample[0]->buffer;
    EXPECT_EQ (b.getNumSamples(), 1'200'000 + 2);
    EXPECT_DOUBLE_EQ (p.padSeconds[0], 1200.0);
    EXPECT_NEAR (b.getSample (0, 1'199'999), 0.5f, 0.01f);
    EXPECT_EQ (b.getSample (0, 1'200'000), 0.0f);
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
        { "pad 16", 16, good }, { "pad -1", -1, good },         { "text extension", 1, textNamed },
        { "corrupt header", 1, garbage }, { "zero frames", 1, empty }, { "absent file", 1, absent },
    };

    PadsProcessor p;
    ASSERT_TRUE (p.loadPad (1, good));
    const auto before = p.padSample[1];
    p.padChanged[1] = false;

    for (const auto& c : cases)
    {
        EXPECT_FALSE (p.loadPad (c.pad, c.file)) << c.what;
        EXPECT_EQ (p.padSample[1], before) << c.what;
        EXPECT_EQ (p.padPath[1], good.getFullPathName()) << c.what;
        EXPECT_FALSE (p.padChanged[1].load()) << c.what;
    }
}

TEST (PadLoading, FailedAllocationLeavesThePadUnchanged)
{
    // In a child process whose address space is capped, a 20-minute 48 kHz file (460 MB
    // decoded) cannot be allocated; the header alone claims that length.
    TempFolder temp;
    const auto file = temp.file ("claims-twenty-minutes.wav");
    {
        juce::MemoryOutputStream header;
        const uint32_t dataBytes = 1200u * 48000u * 4u;
        header.write ("RIFF", 4);
        header.writeInt ((int) (dataBytes + 36));
        header.write ("WAVEfmt ", 8);
        header.writeInt (16);
        header.writeShort (1);
        header.writeShort (2);
        header.writeInt (48000);
        header.writeInt (48000 * 4);
        header.writeShort (4);
        header.writeShort (16);
        header.write ("data", 4);
        header.writeInt ((int) dataBytes);
        for (int i = 0; i < 4800; ++i)
            header.writeShort (1000);
        file.replaceWithData (header.getData(), header.getDataSize());
    }
    const auto small = writeAudio (temp.file ("small.wav"), Codec::wav, 48000.0, 2, 480, channelMark);

    const auto child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        PadsProcessor p;
        const bool loadedSmall = p.loadPad (0, small);
        const auto before = p.padSample[0];
        rlimit limit { 300u << 20, 300u << 20 };
        rlimit current {};
        getrlimit (RLIMIT_AS, &current);
        // Room for what is mapped already, not for the big sample.
        std::FILE* statm = std::fopen ("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (statm != nullptr && std::fscanf (statm, "%lu", &pages) == 1)
            limit.rlim_cur = limit.rlim_max = pages * (unsigned long) sysconf (_SC_PAGESIZE) + (300ul << 20);
        if (statm != nullptr)
            std::fclose (statm);
        setrlimit (RLIMIT_AS, &limit);

        const bool loadedBig = p.loadPad (0, file);
        const bool unchanged = p.padSample[0] == before && p.padPath[0] == small.getFullPathName();
        _exit (loadedSmall && ! loadedBig && unchanged ? 0 : 1);
    }
    int status = 0;
    waitpid (child, &status, 0);
    ASSERT_TRUE (WIFEXITED (status)) << "the child died instead of refusing the file";
    EXPECT_EQ (WEXITSTATUS (status), 0);
}

TEST (PadLoading, ClearMarkMissingAndSwapKeepTheThreePadStates)
{
    TempFolder temp;
    PadsProcessor p;
    const auto a = writeAudio (temp.file ("alpha.wav"), Codec::wav, 48000.0, 2, 4800, channelMark);
    ASSERT_TRUE (p.loadPad (0, a));

    p.markPadMissing (1, "/somewhere/gone/beta.flac");
    EXPECT_FALSE (p.padSample[1]);
    EXPECT_EQ (p.padName[1], "beta");
    EXPECT_EQ (p.padPath[1], "/somewhere/gone/beta.flac");
    EXPECT_TRUE (p.padMissing[1]);
    EXPECT_EQ (p.padSeconds[1], 0.0);

    const auto sampleA = p.padSample[0];
    p.padChanged[0] = false;
    p.swapPads (0, 1);
    EXPECT_EQ (p.padSample[1], sampleA);
    EXPECT_FALSE (p.padSample[0]);
    EXPECT_EQ (p.padName[0], "beta");
    EXPECT_TRUE (p.padMissing[0]);
    EXPECT_EQ (p.padName[1], "alpha");
    EXPECT_FALSE (p.padMissing[1]);
    EXPECT_DOUBLE_EQ (p.padSeconds[1], 0.1);
    EXPECT_FALSE (p.padChanged[0].load());

    p.padChanged[1] = false;
    p.clearPad (1);
    EXPECT_FALSE (p.padSample[1]);
    EXPECT_TRUE (p.padName[1].isEmpty());
    EXPECT_TRUE (p.padPath[1].isEmpty());
    EXPECT_FALSE (p.padMissing[1]);
    EXPECT_EQ (p.padSeconds[1], 0.0);
    EXPECT_TRUE (p.padChanged[1].load());
}

TEST (PadLoading, MissingPathMayBeRelativeOrOdd)
{
    PadsProcessor p;
    p.markPadMissing (2, "relative/name.with.dots.wav");
    EXPECT_EQ (p.padName[2], "name.with.dots");
    EXPECT_TRUE (p.padMissing[2]);
}
} // namespace
