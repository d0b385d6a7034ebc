#include <gtest/gtest.h>

#include "Fixtures.h"
#if defined(__linux__)
 #include "FfmpegTool.h"
#endif
#include "StreamRig.h"

#include "engine/decode/AudioFormats.h"
#include "engine/decode/RateConversion.h"
#include "engine/decode/SampleDecoder.h"
#include "engine/loading/SampleLoad.h"
#include "engine/stream/FileStream.h"

#include <cmath>
#include <filesystem>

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
#if defined(__linux__)
    // MP3 files are made by ffmpeg, a test tool on Linux only.
    const auto wav = writeAudio (temp.file (name + "-source.wav"), Codec::wav, rate, channels, frames, noise);
    const auto mp3 = temp.file (name + ".mp3");
    return ffmpeg ({ "-i", wav.getFullPathName(), "-c:a", "libmp3lame", "-b:a", "192k", mp3.getFullPathName() })
               ? mp3
               : juce::File();
#else
    return {};
#endif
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
        bool converted = true;
    };
    const Case cases[] = {
        { "WAV stereo at the host's rate", Kind::wav, 48000.0, 2, 48000.0, false, 0.0f },
        { "WAV stereo looping", Kind::wav, 48000.0, 2, 48000.0, true, 0.0f },
        { "WAV mono", Kind::wav, 44100.0, 1, 44100.0, false, 0.0f },
        { "WAV 5.1 folded", Kind::wav, 48000.0, 6, 48000.0, true, 0.0f },
        // Converted: the same on Linux to the last bit; the Windows build's converter rounds a
        // frame's last bits differently where its vector code starts elsewhere (5e-10).
        { "FLAC 44.1 kHz in a 48 kHz host, looping", Kind::flac, 44100.0, 2, 48000.0, true, 1e-6f },
        { "Ogg Vorbis 48 kHz in a 44.1 kHz host", Kind::ogg, 48000.0, 2, 44100.0, false, 1e-6f },
        { "MP3 44.1 kHz in a 48 kHz host, looping", Kind::mp3, 44100.0, 2, 48000.0, true, 1e-6f },
        // An MP3 decoder that seeks restarts its synthesis filter: the frames after it differ
        // from a decode from the start in their last bits (about -135 dB).
        { "MP3 at the host's rate", Kind::mp3, 48000.0, 1, 48000.0, false, 1e-6f },
        // Unconverted (as a pad plays while its conversion to a new host rate runs): every
        // frame is read between two, across every seam of the ring.
        { "FLAC 44.1 kHz unconverted in a 48 kHz host, looping", Kind::flac, 44100.0, 2, 48000.0, true, 0.0f, false },
    };
#if ! defined(__linux__)
    // Without ffmpeg to make them, the MP3 rows are left out.
    const auto madeHere = [] (const Case& c) { return c.kind != Kind::mp3; };
#else
    const auto madeHere = [] (const Case&) { return true; };
#endif
    for (const auto& c : cases)
    {
        if (! madeHere (c))
            continue;
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto file = writeLong (temp, c.kind, c.fileRate, c.channels, qn::streamAfterSeconds + 1.0);
        ASSERT_TRUE (file.existsAsFile());
        auto streamed = streamedSample (file, c.converted ? c.hostRate : 0.0);
        auto whole = wholeSample (file, c.converted ? c.hostRate : 0.0);
        ASSERT_TRUE (streamed != nullptr && whole != nullptr);
        ASSERT_TRUE (streamed->stream != nullptr);
        EXPECT_EQ (whole->stream, nullptr);
        EXPECT_EQ (streamed->frames(), whole->frames());
        EXPECT_LT (streamed->inMemory(), whole->frames() / 4);
        // Measured as it streams, a stretch at a time, as the whole sound is measured at once.
        qn::Sample measured;
        measured.stream = streamed->stream;
        ASSERT_TRUE (qn::settleLoudness (measured, std::nullopt));
        ASSERT_TRUE (qn::settleLoudness (*whole, std::nullopt));
        const auto streamedFigures = measured.loudness.get(), wholeFigures = whole->loudness.get();
        ASSERT_TRUE (streamedFigures && wholeFigures && streamedFigures->lufs && wholeFigures->lufs);
        EXPECT_NEAR (*streamedFigures->lufs, *wholeFigures->lufs, 0.01);
        EXPECT_NEAR (streamedFigures->truePeakDb, wholeFigures->truePeakDb, 0.01);
        whole->loudness.set (qn::LoudnessFigures {});

        StreamRig a (c.hostRate), b (c.hostRate);
        for (auto* rig : { &a, &b })
        {
            rig->loop[0] = c.loop ? 1.0f : 0.0f;
            rig->publish (0, rig == &a ? streamed : whole);
            rig->voices.fire (0);
        }
        const auto seconds = [&] (double s) { return (int) (s * c.hostRate); };
        // Past the end, or past the loop's wrap into the head and the blocks after it.
        const auto length = (int) ((double) whole->frames() * c.hostRate / whole->sampleRate);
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

TEST (Streaming, FiringAStreamedPadAgainDoesWhatItDoesToAPadInMemory)
{
    // A second press fades the pad out; a press after that starts it again from its start,
    // past the head again into a stream read anew. Every press lands the same in both.
    TempFolder temp;
    const auto file = writeLong (temp, Kind::flac, 44100.0, 2, qn::streamAfterSeconds + 1.0);
    StreamRig a, b;
    a.publish (0, streamedSample (file, 48000.0));
    b.publish (0, wholeSample (file, 48000.0));
    const int presses[] = { 0, 6 * 48000, 7 * 48000, 14 * 48000, 14 * 48000 + 512 };
    const auto total = 20 * 48000;
    for (int done = 0; done < total; done += a.block)
    {
        for (const auto at : presses)
            if (done == at / a.block * a.block)
            {
                a.voices.fire (0);
                b.voices.fire (0);
            }
        a.runBlock (true);
        b.runBlock (false);
    }
    EXPECT_LE (largestDifference (a.left, b.left), 1e-6f);
    EXPECT_LE (largestDifference (a.right, b.right), 1e-6f);
    EXPECT_GT (peakOf (a.left, (size_t) 13 * 48000, (size_t) 14 * 48000), 0.01f) << "started again, past its head";
    EXPECT_EQ (a.voices.starvedFrames (0), 0);
}

TEST (Streaming, APadMovingIntoItsSoundAtAnotherRateLeavesNoGap)
{
    // A host's rate changed while a long file played: its conversion lands while the pad sounds
    // past its head. The voice plays on in the stream it has until the new one is read, then
    // moves into it at the same instant: not a frame of silence.
    TempFolder temp;
    const auto file = writeLong (temp, Kind::flac, 48000.0, 2, qn::streamAfterSeconds + 1.0);
    StreamRig rig;
    const auto sample = streamedSample (file, 48000.0);
    rig.publish (0, sample);
    rig.voices.fire (0);
    rig.run (8 * 48000, true);
    // The host now runs at 44.1 kHz; the pad's sound converted to it lands.
    rig.rate = 44100.0;
    rig.voices.prepare (rig.rate, rig.block);
    auto converted = qn::convertedSample (*sample, rig.rate);
    ASSERT_TRUE (converted != nullptr && converted->stream != nullptr);
    rig.publish (0, converted);
    // As a show plays it, a little slower than real time: the disk is never the one behind.
    const auto from = rig.left.size();
    while (rig.voices.voice (0).sample != converted && rig.left.size() < from + 48000)
    {
        rig.runBlock (false);
        juce::Thread::sleep (12);
    }
    EXPECT_EQ (rig.voices.voice (0).sample, converted);
    rig.run (4800, true);
    EXPECT_EQ (rig.voices.starvedFrames (0), 0);
    EXPECT_TRUE (rig.voices.isPlaying (0));
    for (size_t at = from; at + 64 < rig.left.size(); at += 32)
        ASSERT_GT (peakOf (rig.left, at, at + 64), 0.0f) << "silent at " << at;
}

#if defined(__linux__)
TEST (Streaming, ALongFilesPrintMatchesTheSameFileDecodedWhole)
{
    // Sessions and presets keep each file's print; a relink takes only a file whose print
    // matches. A long file's frames come from its header: where only decoding to the end tells
    // them (an AAC file's container counts its padding), they are left unknown.
    TempFolder temp;
    const auto wav = writeLong (temp, Kind::wav, 48000.0, 2, qn::streamAfterSeconds + 1.0);
    const auto m4a = temp.file ("long.m4a");
    ASSERT_TRUE (ffmpeg ({ "-i", wav.getFullPathName(), "-c:a", "aac", "-b:a", "128k", m4a.getFullPathName() }));
    for (const auto& file : { wav, m4a })
    {
        SCOPED_TRACE (file.getFileName());
        const auto streamed = streamedSample (file, 48000.0);
        ASSERT_TRUE (streamed != nullptr && streamed->stream != nullptr);
        qn::Fingerprint whole = *qn::fingerprintOfFile (file);
        juce::AudioBuffer<float> decoded;
        double rate = 0.0;
        ASSERT_TRUE (qn::decodeWholeFile (formats(), file, decoded, rate));
        whole.frames = decoded.getNumSamples() - 2;
        EXPECT_TRUE (streamed->print.sameFile (whole));
        EXPECT_EQ (streamed->print.frames, file == wav ? whole.frames : -1);
    }
}
#endif

namespace
{
// Waits for a condition that another thread brings about, a few seconds at most.
template <typename Condition>
bool eventually (Condition condition)
{
    const auto until = juce::Time::getMillisecondCounter() + 20000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}
} // namespace

TEST (Streaming, ADiskThatStallsGivesSilenceForTheGapThenTheStreamGoesOnWhereItWas)
{
    TempFolder temp;
    const auto file = writeLong (temp, Kind::flac, 48000.0, 2, qn::streamAfterSeconds + 1.0);
    Gate gate;
    gate.at = 10;
    StreamRig a (gate);
    StreamRig b;
    a.publish (0, streamedSample (file, 48000.0));
    const auto whole = wholeSample (file, 48000.0);
    b.publish (0, whole);
    a.voices.fire (0);
    b.voices.fire (0);

    // Up to the stall, the disk keeps up; then the voice plays what it has in hand, and on
    // (the audio thread never waits), a second past the last frame read.
    while (! gate.holding)
        a.runBlock (true);
    const auto held = (int64_t) a.left.size();
    while (a.voices.starvedFrames (0) == 0)
        a.runBlock (false);
    a.run (48000, false);
    const auto starved = a.voices.starvedFrames (0);
    EXPECT_GE (starved, 48000);
    gate.release();
    while (a.voices.isPlaying (0) || a.left.size() < (size_t) whole->frames() + (size_t) starved)
        a.runBlock (true);
    b.run ((int) a.left.size(), false);
    EXPECT_EQ (a.voices.starvedFrames (0), starved);

    // The output is the whole file's with a stretch of silence as long as the count, where the
    // disk ran dry: nothing lost, nothing repeated.
    // Where it ran dry: the first of a run of silent frames (noise has a zero now and then).
    auto dry = (size_t) held;
    while (dry < a.left.size() && peakOf (a.left, dry, dry + 64) != 0.0f)
        ++dry;
    ASSERT_LT (dry, a.left.size());
    EXPECT_GT (dry, (size_t) held);
    std::vector<float> expected (b.left.begin(), b.left.begin() + (long) dry);
    expected.resize (dry + (size_t) starved, 0.0f);
    expected.insert (expected.end(), b.left.begin() + (long) dry, b.left.end());
    expected.resize (a.left.size(), 0.0f);
    EXPECT_EQ (largestDifference (a.left, expected), 0.0f);
}

TEST (Streaming, SixteenPadsOnOneSlowFolderAllWaitAndAllGoOn)
{
    // One disk thread reads for every pad: a read that hangs holds up all sixteen. Each plays
    // silence while it lasts, counted, and each goes on where it was once the read returns,
    // to its last frame.
    TempFolder temp;
    Gate gate;
    gate.at = 3 * qn::padsPerPage;
    StreamRig rig (gate, 8000.0, 512);
    const auto frames = (int64_t) (qn::streamAfterSeconds + 1.0) * 8000;
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
    {
        const auto file = writeAudio (temp.file ("cue" + juce::String (pad) + ".wav"), Codec::wav, 8000.0, 1, frames,
                                      [] (int, int64_t) { return 0.01f; }, 16);
        rig.publish (pad, streamedSample (file, 8000.0));
        rig.voices.fire (pad);
    }
    while (! gate.holding)
        rig.runBlock (true);
    // Past every head and every ring: each voice runs dry.
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        while (rig.voices.starvedFrames (pad) == 0)
            rig.runBlock (false);
    EXPECT_TRUE (gate.holding);
    gate.release();
    int64_t starved = 0;
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        starved = std::max (starved, rig.voices.starvedFrames (pad));
    for (int k = 0; k < 4 * (int) frames / rig.block; ++k)
    {
        bool any = false;
        for (int pad = 0; pad < qn::padsPerPage; ++pad)
            any = any || rig.voices.isPlaying (pad);
        if (! any)
            break;
        rig.runBlock (true);
    }
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
    {
        EXPECT_FALSE (rig.voices.isPlaying (pad)) << pad;
        EXPECT_GT (rig.voices.starvedFrames (pad), 0) << pad;
    }
    // Sixteen pads of the same level: the mix is sixteen times it wherever all sound (as in the
    // first frame), and every pad's every frame was played: as many frames of the full mix as
    // the file has, less those some pads played while others were dry.
    const auto all = rig.left.front();
    ASSERT_GT (all, 0.15f);
    const auto full = std::count_if (rig.left.begin(), rig.left.end(), [all] (float x) { return std::abs (x - all) < 1e-6f; });
    EXPECT_GE (full, frames - starved);
    EXPECT_LE (full, frames);
}

// Windows refuses to delete or replace a file that is open for reading, so these changes cannot
// happen to a file while it streams there.
#if ! defined(_WIN32)
TEST (Streaming, AFileThatGoesOrChangesWhileItStreamsEndsOnlyItsOwnVoice)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change;
        qn::StreamSlot::Fault fault;
    };
    const Case cases[] = {
        { "deleted", [] (const juce::File& f) { ASSERT_TRUE (f.deleteFile()); }, qn::StreamSlot::Fault::missing },
        { "cut short", [] (const juce::File& f) { std::filesystem::resize_file (f.getFullPathName().toStdString(), (uintmax_t) f.getSize() / 2); },
          qn::StreamSlot::Fault::changed },
        { "replaced by another of the same name", [] (const juce::File& f)
          {
              const auto other = writeAudio (f.getSiblingFile ("other.wav"), Codec::wav, 48000.0, 2, 40 * 48000, noise, 16);
              ASSERT_TRUE (other.moveFileTo (f));
          },
          qn::StreamSlot::Fault::changed },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempFolder temp;
        const auto file = writeLong (temp, Kind::wav, 48000.0, 2, qn::streamAfterSeconds + 1.0);
        StreamRig rig;
        rig.publish (0, streamedSample (file, 48000.0));
        // Another pad, held in memory, sounds on meanwhile.
        auto beside = wholeSample (writeAudio (temp.file ("short.wav"), Codec::wav, 48000.0, 2, 48000, [] (int, int64_t) { return 0.25f; }), 48000.0);
        rig.publish (1, beside);
        rig.loop[1] = 1.0f;
        rig.voices.fire (0);
        rig.voices.fire (1);
        rig.run (8 * 48000, true);
        c.change (file);
        // The voice plays what was read before and ends once the disk finds the file changed.
        for (int k = 0; k < 10 * 48000 / rig.block && rig.voices.isPlaying (0); ++k)
            rig.runBlock (true);
        EXPECT_FALSE (rig.voices.isPlaying (0));
        EXPECT_EQ (rig.voices.streamFault (0), c.fault);
        EXPECT_TRUE (rig.voices.isPlaying (1));
        EXPECT_EQ (rig.voices.starvedFrames (0), 0);

        // It ends with a fade, not a click: the last frames before pad 1 alone are quieter.
        std::vector<float> alone (rig.left.size());
        for (size_t i = 0; i < alone.size(); ++i)
            alone[i] = rig.left[i] - 0.25f;
        const auto end = (size_t) std::distance (alone.begin(), std::find_if (alone.rbegin(), alone.rend(), [] (float x) { return std::abs (x) > 1e-6f; }).base());
        ASSERT_GT (end, (size_t) 8 * 48000);
        EXPECT_LT (peakOf (alone, end - 48, end), 0.2f * peakOf (alone, end - 4800, end - 480));
        rig.run (48000, true);
        EXPECT_TRUE (rig.voices.isPlaying (1));
    }
}
#endif

#if defined(__linux__)
TEST (Streaming, OnlySoundingStreamsHoldTheirFilesOpen)
{
    const auto openFiles = []
    {
        return (int) juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
    };
    TempFolder temp;
    StreamRig rig (8000.0);
    const auto before = openFiles();
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
    {
        const auto file = writeAudio (temp.file ("long" + juce::String (pad) + ".wav"), Codec::wav, 8000.0, 1,
                                      (int64_t) (qn::streamAfterSeconds + 2.0) * 8000, noise, 8);
        auto sample = streamedSample (file, 8000.0);
        ASSERT_TRUE (sample != nullptr && sample->stream != nullptr);
        rig.publish (pad, std::move (sample));
    }
    EXPECT_EQ (openFiles(), before) << "idle pads hold no file open";
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        rig.voices.fire (pad);
    // Past every head, so that every voice reads from its file.
    rig.run (6 * 8000, true);
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        EXPECT_TRUE (rig.voices.isPlaying (pad));
    EXPECT_LE (openFiles(), before + qn::padsPerPage);
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        rig.voices.stop (pad);
    rig.run (8000, false);
    EXPECT_TRUE (eventually ([&] { return openFiles() == before; })) << openFiles() << " open, " << before << " before";
}
#endif

#if ! defined(_WIN32)
TEST (Streaming, APadWhoseFileWentAwayWhileItPlayedIsMissingAndOneThatChangedIsLoadedAgain)
{
    struct Case
    {
        const char* what;
        bool replace;
    };
    for (const auto& c : { Case { "deleted", false }, Case { "replaced", true } })
    {
        SCOPED_TRACE (c.what);
        Harness h;
        h.processor.setNonRealtime (true);
        const auto file = writeLong (h.temp, Kind::wav, 48000.0, 2, qn::streamAfterSeconds + 1.0);
        ASSERT_TRUE (h.processor.show().loadPad (0, file));
        const auto before = h.processor.show().pads().sample (0);
        h.processor.commands().send (qn::ShowCommand::fire (0));
        h.run (6 * 48000);
        if (c.replace)
        {
            const auto other = writeAudio (h.temp.file ("other.wav"), Codec::wav, 48000.0, 2, 2 * 48000, noise, 16);
            ASSERT_TRUE (other.moveFileTo (file));
        }
        else
        {
            ASSERT_TRUE (file.deleteFile());
        }
        ASSERT_TRUE (eventually ([&]
        {
            h.run (4800);
            pumpMessages();
            const auto now = h.processor.show().pads().sample (0);
            return ! h.processor.voices().isPlaying (0)
                   && (c.replace ? now != nullptr && now != before : h.processor.show().pads().content (0).missing);
        }));
        const auto& content = h.processor.show().pads().content (0);
        EXPECT_EQ (content.path, file.getFullPathName());
        if (c.replace)
        {
            EXPECT_EQ (h.processor.show().pads().sample (0)->frames(), 2 * 48000);
        }
        else
        {
            ASSERT_TRUE (content.print.has_value());
            EXPECT_TRUE (content.print->sameFile (before->print));
        }
    }
}
#endif

namespace
{
// Each frame's value is its index over 2^21, exact in a float file and in the mix; the right
// channel is its negative.
float numbered (int channel, int64_t frame)
{
    const auto v = (float) ((double) frame / 2097152.0);
    return channel == 0 ? v : -v;
}
} // namespace

// A pad plays, loops and ends between its in and out points: the first and last frames
// played, and every frame between, against the file's own numbering, on a pad held whole and
// on one read from disk (where the points fall in its head, past it, and across the blocks the
// disk thread reads).
TEST (Trim, APadPlaysAndLoopsBetweenItsInAndOutPoints)
{
    constexpr double rate = 48000.0;
    const struct
    {
        const char* what;
        bool streamed;
        float inMs, outMs;
        bool loop;
        // The frames played: from `first` to `last` (then again from `first` when looping).
        int64_t first, last;
        // Its first blocks played as a show plays them (not waiting for the disk): a start
        // whose first frames are not in memory waits for them, silent, and plays them all.
        bool live = false;
    } cases[] = {
        { "whole, untrimmed", false, 0.0f, -1.0f, false, 0, 95999 },
        { "whole, in point", false, 250.0f, -1.0f, false, 12000, 95999 },
        { "whole, out point", false, 0.0f, 1500.0f, false, 0, 71999 },
        { "whole, both, looping", false, 250.0f, 1500.0f, true, 12000, 71999 },
        { "whole, a range of 1 ms, looping", false, 1000.0f, 1001.0f, true, 48000, 48047 },
        { "whole, an out point past the end", false, 500.0f, 5000.0f, false, 24000, 95999 },
        { "whole, an in point past the end is no trim", false, 3000.0f, -1.0f, false, 0, 95999 },
        { "streamed, untrimmed, looping into the head", true, 0.0f, -1.0f, true, 0, 1487999 },
        { "streamed, in the head to past it, looping", true, 2000.0f, 20000.0f, true, 96000, 959999 },
        { "streamed, from past the head, looping", true, 10000.0f, -1.0f, true, 480000, 1487999 },
        { "streamed, past the head both, inside one block", true, 12000.0f, 12100.0f, true, 576000, 580799 },
        { "streamed, past the head both, not looping", true, 10000.0f, 12500.0f, false, 480000, 599999 },
        { "streamed, inside the head both, looping", true, 1000.0f, 3000.0f, true, 48000, 143999 },
        { "streamed, from past the head, fired live", true, 10000.0f, 12500.0f, false, 480000, 599999, true },
        { "streamed, 30 ms before the head's end, fired live", true, 4970.0f, 6000.0f, false, 238560, 287999, true },
    };
    TempFolder temp;
    const auto shortFile = writeAudio (temp.file ("short.wav"), Codec::wav, rate, 2, 96000, numbered, 32);
    const auto longFile = writeAudio (temp.file ("long.wav"), Codec::wav, rate, 2, 1488000, numbered, 32);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto sample = c.streamed ? streamedSample (longFile, rate) : wholeSample (shortFile, rate);
        ASSERT_NE (sample, nullptr);
        ASSERT_EQ (sample->stream != nullptr, c.streamed);
        sample->loudness.set (qn::LoudnessFigures {});
        StreamRig rig (rate);
        rig.loop[0] = c.loop ? 1.0f : 0.0f;
        rig.publish (0, sample);
        rig.voices.setTrim (0, { (int) c.inMs, (int) c.outMs });
        rig.voices.fire (0);
        if (c.live)
        {
            // Past the 30 ms left of a head: four blocks of 512 frames.
            for (int k = 0; k < 4; ++k)
                rig.runBlock (false);
            // The silence it waited in, if the disk was not there first.
            const auto heard = std::find_if (rig.left.begin(), rig.left.end(), [] (float x) { return x != 0.0f; });
            rig.left.erase (rig.left.begin(), heard);
            rig.right.erase (rig.right.begin(), rig.right.begin() + (std::ptrdiff_t) (rig.right.size() - rig.left.size()));
        }
        const auto length = c.last - c.first + 1;
        // Two laps and a little when looping; past the end and a little when not.
        const auto total = (int) std::min<int64_t> (2 * length + 3000, 48000 * 45);
        rig.run (total, true);
        ASSERT_GE (rig.left.size(), (size_t) total);
        EXPECT_EQ (rig.left.front(), numbered (0, c.first)) << "the first frame played";
        const auto wanted = [&] (int64_t k) -> float
        {
            if (k < length)
                return numbered (0, c.first + k);
            return c.loop ? numbered (0, c.first + k % length) : 0.0f;
        };
        EXPECT_EQ (rig.left[(size_t) length - 1], numbered (0, c.last)) << "the last frame played";
        for (int64_t k = 0; k < total; ++k)
        {
            ASSERT_EQ (rig.left[(size_t) k], wanted (k)) << "frame " << k;
            ASSERT_EQ (rig.right[(size_t) k], -wanted (k)) << "frame " << k;
        }
        EXPECT_EQ (rig.voices.isPlaying (0), c.loop);
        EXPECT_EQ (rig.voices.starvedFrames (0), 0);
    }
}

// Every pad's waveform is outlined from its whole file, off the message thread: a short file
// as it decodes, a long one read from disk after its pad is ready (here at 44.1 kHz in a 48 kHz
// host, converted as it plays, outlined at its own rate). Each file is loud in its first half
// and quiet in its second, so the outline's columns must say so on either side of its middle.
TEST (Trim, EveryPadIsOutlinedFromItsWholeFile)
{
    const auto halves = [] (int64_t frames)
    {
        return [frames] (int channel, int64_t k) { return (k < frames / 2 ? 0.5f : 0.125f) * (channel == 0 ? 1.0f : -1.0f); };
    };
    const struct
    {
        const char* what;
        double seconds;
        bool inBackground;
    } cases[] = {
        { "short, loaded at once", 2.0, false },
        { "short, loaded in the background", 2.0, true },
        { "long, loaded at once", 40.0, false },
        { "long, loaded in the background", 40.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        auto& p = h.processor;
        const auto frames = (int64_t) (c.seconds * 44100.0);
        const auto file = writeAudio (h.temp.file ("halves.wav"), Codec::wav, 44100.0, 2, frames, halves (frames), 32);
        if (c.inBackground)
            p.show().loadPadsInBackground (2, { file });
        else
            ASSERT_TRUE (p.show().loadPad (2, file));
        qn::Outline outline;
        const auto giveUp = juce::Time::getMillisecondCounter() + 60000;
        while (! p.show().padOutline (2, outline).ready && juce::Time::getMillisecondCounter() < giveUp)
            if (! pumpMessages())
                juce::Thread::sleep (2);
        ASSERT_TRUE (p.show().padOutline (2, outline).ready) << "no outline after a minute";
        EXPECT_EQ (p.show().pads().sample (2)->stream != nullptr, c.seconds > qn::streamAfterSeconds);
        for (int k = 0; k < qn::Outline::columns; ++k)
            ASSERT_EQ (outline.peaks[(size_t) k], k < qn::Outline::columns / 2 ? 0.5f : 0.125f) << "column " << k;
    }
}

// A loop past the head shorter than the disk thread's ring is read once: every lap after the
// first plays the blocks already in hand, instead of opening and decoding the file again each
// lap. Its frames stay those of the file's numbering, lap after lap.
TEST (Trim, AShortLoopPastTheHeadIsReadFromDiskOnce)
{
    constexpr double rate = 48000.0;
    TempFolder temp;
    const auto file = writeAudio (temp.file ("long.wav"), Codec::wav, rate, 2, 1488000, numbered, 32);
    std::atomic<int> opens { 0 };
    juce::AudioFormatManager diskFormats;
    qn::registerAudioFormats (diskFormats);
    const struct
    {
        const char* what;
        int inMs, outMs;
    } cases[] = {
        { "20 ms inside one block", 12000, 12020 },
        { "half a second across blocks", 9900, 10400 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        opens = 0;
        StreamRig rig (rate, 512, [&] (const qn::StreamSource& source, int64_t from)
        {
            ++opens;
            return qn::openFileStream (diskFormats, source, from);
        });
        auto sample = streamedSample (file, rate);
        ASSERT_NE (sample, nullptr);
        rig.loop[0] = 1.0f;
        rig.publish (0, sample);
        rig.voices.setTrim (0, { c.inMs, c.outMs });
        rig.voices.fire (0);
        rig.run (48000 * 3, true);
        const auto first = (int64_t) c.inMs * 48, length = (int64_t) (c.outMs - c.inMs) * 48;
        for (int64_t k = 0; k < 48000 * 3; ++k)
            ASSERT_EQ (rig.left[(size_t) k], numbered (0, first + k % length)) << "frame " << k;
        EXPECT_LE (opens.load(), 2) << "the file opened again lap after lap";
    }
}

// A start past the head in very long blocks (a 192 kHz file not converted yet, in blocks of
// 32,768 frames at 44.1 kHz: more frames a block than the ring holds) waits for what the
// ring can hold, and sounds.
TEST (Trim, AStartPastTheHeadSoundsAtAnyBlockSize)
{
    TempFolder temp;
    const auto file = writeAudio (temp.file ("long-192k.wav"), Codec::wav, 192000.0, 2, 31 * 192000, numbered, 32);
    auto sample = streamedSample (file, 0.0);
    ASSERT_NE (sample, nullptr);
    ASSERT_NE (sample->stream, nullptr);
    StreamRig rig (44100.0, 32768);
    rig.publish (0, sample);
    rig.voices.setTrim (0, { 10000, -1 });
    rig.voices.fire (0);
    for (int k = 0; k < 4; ++k)
        rig.runBlock (true);
    EXPECT_NE (std::find_if (rig.left.begin(), rig.left.end(), [] (float x) { return x != 0.0f; }), rig.left.end());
}
