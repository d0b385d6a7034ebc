#include <gtest/gtest.h>

#include "FfmpegTool.h"
#include "Fixtures.h"
#include "engine/decode/AudioFormats.h"
#include "engine/loading/SampleLoad.h"
#include "engine/state/LoudnessFields.h"
#include "engine/state/SessionBlob.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Loudness measured of real files, checked against ffmpeg's own EBU R128 meter (an independent
// implementation, with its own decoders), and kept with sessions and presets.
namespace
{
using namespace qn::test;

// ffmpeg prints its figures to 0.1: its rounding is added to each tolerance.
constexpr double printRounding = 0.05;

// Fifteen seconds of programme-like sound: pink noise whose level moves, under a tone that
// differs between the sides.
juce::File writeMaster (const juce::File& file)
{
    const auto made = ffmpeg ({ "-f", "lavfi", "-i", "anoisesrc=color=pink:amplitude=0.25:sample_rate=48000:duration=15:seed=3",
                                "-f", "lavfi", "-i", "sine=frequency=330:sample_rate=48000:duration=15",
                                "-filter_complex",
                                "[0]volume='0.4+0.6*abs(sin(t/2))':eval=frame[n];[n][1]amix=inputs=2:normalize=0,"
                                "pan=stereo|c0=c0+0.3*c1|c1=0.7*c0",
                                "-c:a", "pcm_f32le", file.getFullPathName() });
    return made ? file : juce::File();
}

std::optional<qn::LoudnessFigures> measureFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);
    const auto sample = qn::decodeSample (formats, file);
    if (sample == nullptr || ! qn::settleLoudness (*sample, std::nullopt))
        return std::nullopt;
    return sample->loudness.get();
}

TEST (LoudnessOfFiles, AgreesWithFfmpegsMeterInEveryFormat)
{
    TempFolder temp;
    const auto master = writeMaster (temp.file ("master.wav"));
    ASSERT_TRUE (master.existsAsFile());

    struct Format
    {
        const char* file;
        juce::StringArray encode;
        // How ffmpeg is to hear it as the player plays it.
        juce::String filters = {};
    };
    const Format formats[] = {
        { "pcm.wav", { "-c:a", "pcm_s24le" } },
        { "44k.wav", { "-ar", "44100", "-c:a", "pcm_s16le" } },
        { "pcm.aiff", { "-c:a", "pcm_s16be" } },
        { "lossless.flac", { "-c:a", "flac" } },
        { "vorbis.ogg", { "-c:a", "libvorbis", "-q:a", "5" } },
        { "layer3.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" } },
        { "aac.m4a", { "-c:a", "aac", "-b:a", "192k" } },
        { "opus.opus", { "-c:a", "libopus", "-b:a", "128k" } },
        { "alac.m4a", { "-c:a", "alac" } },
        // The player plays a mono file at full level on both sides; ffmpeg's own upmix would
        // take 3 dB off each, so its meter is given the player's.
        { "mono.wav", { "-ac", "1", "-c:a", "pcm_s16le" }, "pan=stereo|c0=c0|c1=c0," },
    };
    for (const auto& f : formats)
    {
        SCOPED_TRACE (f.file);
        const auto file = temp.file (f.file);
        juce::StringArray arguments { "-i", master.getFullPathName() };
        arguments.addArray (f.encode);
        arguments.add (file.getFullPathName());
        ASSERT_TRUE (ffmpeg (arguments));

        const auto ours = measureFile (file);
        const auto theirs = ffmpegLoudness (file, f.filters);
        ASSERT_TRUE (ours.has_value() && ours->lufs.has_value());
        ASSERT_TRUE (theirs.has_value());
        if (std::getenv ("QN_PRINT_LOUDNESS") != nullptr)
            std::printf ("%-14s ours %7.2f LUFS %6.2f dBTP   ffmpeg %6.1f LUFS %5.1f dBTP\n", f.file, *ours->lufs,
                         ours->truePeakDb, theirs->lufs, theirs->truePeakDb);
        EXPECT_NEAR (*ours->lufs, theirs->lufs, 0.1 + printRounding);
        EXPECT_NEAR (ours->truePeakDb, theirs->truePeakDb, 0.2 + printRounding);
    }
}

TEST (LoudnessOfFiles, MonoAndSurroundFilesAreMeasuredAsTheyPlay)
{
    // A 1 kHz tone at -20 dBFS: on both sides it measures -20.0 LUFS (the weighting adds
    // 0.69 dB at 1 kHz, the scale takes 0.69 dB off). A 5.1 file's fold keeps a full-scale
    // file from clipping: each side is front + 0.707 centre + 0.707 surround over 2.414, so the
    // centre plays on both sides at 0.293 (-10.66 dB).
    TempFolder temp;
    struct Case
    {
        const char* file;
        const char* pan;
        double expectedLufs;
    };
    const Case cases[] = { { "mono.wav", "pan=mono|c0=c0", -20.0 },
                           { "stereo.flac", "pan=stereo|c0=c0|c1=c0", -20.0 },
                           { "centre.wav", "pan=5.1|FC=c0", -30.66 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = temp.file (c.file);
        // ffmpeg's sine is at 1/8 of full scale; 0.8 of that is -20 dBFS.
        ASSERT_TRUE (ffmpeg ({ "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=5", "-af",
                               juce::String ("volume=0.8,") + c.pan, file.getFullPathName() }));
        const auto figures = measureFile (file);
        ASSERT_TRUE (figures.has_value() && figures->lufs.has_value());
        EXPECT_NEAR (*figures->lufs, c.expectedLufs, 0.1);
    }
}

// Renders the pad alone from its start for `seconds` and returns Main as a float WAV file.
juce::File renderPad (Harness& h, int pad, double seconds, const juce::File& to)
{
    h.mainLeft.clear();
    h.mainRight.clear();
    h.processor.commands().send (qn::ShowCommand::fire (pad));
    h.run ((int) (seconds * 48000.0));
    h.processor.commands().send (qn::ShowCommand::stopAll());
    h.run (h.block);

    juce::AudioBuffer<float> main (2, (int) h.mainLeft.size());
    main.copyFrom (0, 0, h.mainLeft.data(), main.getNumSamples());
    main.copyFrom (1, 0, h.mainRight.data(), main.getNumSamples());
    to.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (to), 48000.0, 2, 32, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (main, 0, main.getNumSamples()))
        return {};
    return to;
}

TEST (LoudnessOfFiles, PadsAtEveryLevelLeaveMainAtTheTarget)
{
    Harness h (512);
    const auto base = writeMaster (h.temp.file ("base.wav"));
    const auto measured = ffmpegLoudness (base);
    ASSERT_TRUE (measured.has_value());

    // Pads made at -30, -16 and -6 LUFS (float, so the loud one keeps its peaks above full
    // scale), and a -30 LUFS pad with spikes at -6 dBFS, whose boost the ceiling stops.
    struct Pad
    {
        const char* name;
        double lufs;
        bool spikes;
    };
    const Pad pads[] = { { "quiet", -30.0, false }, { "on target", -16.0, false }, { "loud", -6.0, false },
                         { "spiky", -30.0, true } };
    for (int k = 0; k < 4; ++k)
    {
        const auto& pad = pads[k];
        const auto file = h.temp.file (juce::String (k) + ".wav");
        const auto volume = "volume=" + juce::String (pad.lufs - measured->lufs, 2) + "dB";
        const auto filter = pad.spikes ? volume + ",aeval='val(ch)+if(lt(mod(t\\,2)\\,0.0001)\\,0.5\\,0)':c=same" : volume;
        ASSERT_TRUE (ffmpeg ({ "-i", base.getFullPathName(), "-af", filter, "-c:a", "pcm_f32le", file.getFullPathName() }));
        ASSERT_TRUE (h.processor.show().loadPad (k, file));
    }
    h.processor.show().waitForMeasurements();
    // -16 LUFS is the second target.
    h.setParameter (qn::ids::loudness, 2.0f);

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (pads[k].name);
        const auto figures = h.processor.show().padLoudnessFigures (k);
        ASSERT_TRUE (figures.has_value() && figures->lufs.has_value());
        const auto limited = qn::loudnessGainDb (*figures, -16.0) < -16.0 - *figures->lufs - 0.01;
        EXPECT_EQ (limited, pads[k].spikes) << "only the spiky pad meets the ceiling";

        const auto out = ffmpegLoudness (renderPad (h, k, 15.0, h.temp.file ("main" + juce::String (k) + ".wav")));
        ASSERT_TRUE (out.has_value());
        if (std::getenv ("QN_PRINT_LOUDNESS") != nullptr)
            std::printf ("%-10s pad %7.2f LUFS %6.2f dBTP gain %+6.2f dB   Main by ffmpeg %6.1f LUFS %5.1f dBTP\n",
                         pads[k].name, *figures->lufs, figures->truePeakDb, qn::loudnessGainDb (*figures, -16.0),
                         out->lufs, out->truePeakDb);
        if (limited)
            EXPECT_NEAR (out->truePeakDb, qn::truePeakCeilingDb, 0.2 + printRounding);
        else
            EXPECT_NEAR (out->lufs, -16.0, 0.2 + printRounding);
    }
}

// A session or preset's fields for pad 1, edited.
using Fields = std::map<juce::String, juce::String>;

std::optional<double> shownLufs (qn::PadsProcessor& p, int pad)
{
    p.show().waitForMeasurements();
    const auto figures = p.show().padLoudnessFigures (pad);
    if (! figures.has_value() || ! figures->lufs.has_value())
        return std::nullopt;
    return figures->lufs;
}

// A tone at -20 dBFS in both channels: about -20 LUFS.
float tone (int, int64_t frame)
{
    return 0.1f * (float) std::sin ((double) frame * 2.0 * M_PI * 1000.0 / 48000.0);
}

TEST (LoudnessOfFiles, ASessionKeepsTheFiguresAndTrustsThemOnlyForTheSameFile)
{
    TempFolder temp;
    const auto file = writeAudio (temp.file ("tone.wav"), Codec::wav, 48000.0, 2, 48000 * 3, tone);
    qn::PadsProcessor saved;
    ASSERT_TRUE (saved.show().loadPad (0, file));
    const auto real = shownLufs (saved, 0);
    ASSERT_TRUE (real.has_value());
    EXPECT_NEAR (*real, -20.0, 0.2);

    juce::MemoryBlock blob;
    saved.getStateInformation (blob);
    const auto tree = qn::treeFromBlob (blob.getData(), (int) blob.getSize(), "QNPads");
    ASSERT_EQ (tree.getProperty ("bytes1").toString(), juce::String (file.getSize()));
    ASSERT_NEAR ((double) tree.getProperty ("lufs1").toString().getDoubleValue(), *real, 0.006);

    // A fake figure shows which restores trusted the stored ones and which measured again.
    struct Case
    {
        const char* what;
        Fields changes;
        bool touchFile;
        bool trusted;
    };
    const Case cases[] = {
        { "the same file", { { "lufs1", "-40.00" } }, false, true },
        { "a file changed since", { { "lufs1", "-40.00" } }, true, false },
        { "a wrong size", { { "lufs1", "-40.00" }, { "bytes1", "12" } }, false, false },
        { "garbage", { { "lufs1", "nan" } }, false, false },
        { "an absurd figure", { { "lufs1", "-900.00" } }, false, false },
        { "a session from before loudness", { { "lufs1", "" }, { "dbtp1", "" }, { "bytes1", "" }, { "modified1", "" } },
          false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto edited = tree.createCopy();
        for (const auto& [key, text] : c.changes)
            if (text.isEmpty())
                edited.removeProperty (key, nullptr);
            else
                edited.setProperty (key, text, nullptr);
        if (c.touchFile)
            file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::seconds (5));

        qn::PadsProcessor restored;
        juce::MemoryBlock edit;
        if (auto xml = edited.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, edit);
        restored.setStateInformation (edit.getData(), (int) edit.getSize());
        const auto shown = shownLufs (restored, 0);
        ASSERT_TRUE (shown.has_value());
        EXPECT_NEAR (*shown, c.trusted ? -40.0 : *real, 0.01);
        // Until a target is chosen it sounds as before.
        EXPECT_EQ (restored.loudnessChoice(), 0);
    }
}

TEST (LoudnessOfFiles, APresetKeepsTheFiguresAndTrustsThemOnlyForTheSameFile)
{
    TempFolder temp;
    const auto file = writeAudio (temp.file ("tone.wav"), Codec::wav, 48000.0, 2, 48000 * 3, tone);
    qn::PadsProcessor saver;
    saver.show().setPresetFolder (temp.file ("Presets"));
    saver.show().loadPadsInBackground (0, { file });
    finishLoads (saver);
    const auto real = shownLufs (saver, 0);
    ASSERT_TRUE (real.has_value());
    ASSERT_EQ (saver.show().savePreset ("Show"), qn::Show::PresetSave::saved);
    const auto text = saver.show().presetFile ("Show").loadFileAsString();
    ASSERT_TRUE (text.contains ("lufs=\"" + juce::String (*real, 2) + "\"")) << text;

    for (const auto touch : { false, true })
    {
        SCOPED_TRACE (touch ? "a file changed since" : "the same file");
        saver.show().presetFile ("Show").replaceWithText (text.replace ("lufs=\"" + juce::String (*real, 2) + "\"", "lufs=\"-40.00\""));
        if (touch)
            file.setLastModificationTime (file.getLastModificationTime() + juce::RelativeTime::seconds (5));
        qn::PadsProcessor loader;
        loader.show().setPresetFolder (temp.file ("Presets"));
        ASSERT_TRUE (loader.show().loadPreset ("Show"));
        finishLoads (loader);
        const auto shown = shownLufs (loader, 0);
        ASSERT_TRUE (shown.has_value());
        EXPECT_NEAR (*shown, touch ? *real : -40.0, 0.01);
    }
}
} // namespace
