// loadPad of long files, with the loudness measurement that follows it. The files come from scripts/bench (QN_BENCH_FILES names their
// folder); each format runs in a process of its own there so that its peak memory shows.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "plugin/player/PadsProcessor.h"
#include "engine/decode/AudioFormats.h"
#include "engine/decode/SampleDecoder.h"
#include "engine/loudness/LoudnessMeter.h"

#include <limits>

namespace
{
// hostRate: the rate the player is prepared at first (0: never prepared, the file keeps its own).
void BM_loadPad (benchmark::State& state, const char* name, double hostRate)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    const auto file = juce::File (folder != nullptr ? folder : "").getChildFile (name);
    if (folder == nullptr || ! file.existsAsFile())
    {
        state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
        return;
    }

    qn::PadsProcessor p;
    if (hostRate > 0.0)
        p.prepareToPlay (hostRate, 512);
    double seconds = 0.0;
    for (auto _ : state)
    {
        if (! p.show().loadPad (0, file))
            state.SkipWithError ("loadPad failed");
        p.show().waitForMeasurements();
        state.PauseTiming();
        seconds = p.show().pads().content (0).seconds;
        p.show().clearPad (0);
        state.ResumeTiming();
    }

    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = (double) usage.ru_maxrss / 1024.0;
    state.counters["seconds_of_audio"] = seconds;
}
// The Ogg file decoded by one thread, and in the two halves loadPad uses: what the split saves,
// and what the second reader's seek costs it.
void BM_oggInOneOrTwoHalves (benchmark::State& state, bool halves)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    const auto file = juce::File (folder != nullptr ? folder : "").getChildFile ("ten-minutes.ogg");
    if (folder == nullptr || ! file.existsAsFile())
    {
        state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
        return;
    }
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);
    for (auto _ : state)
    {
        juce::AudioBuffer<float> out;
        double rate = 0.0;
        if (! qn::decodeWholeFile (formats, file, out, rate, {}, halves ? qn::defaultSplitFrames : std::numeric_limits<int>::max()))
            state.SkipWithError ("decode failed");
    }
}

// The loudness measurement of ten minutes already decoded, alone: whole on one thread, and in
// the two halves a load uses, integrated loudness and true peak together.
void BM_measureTenMinutes (benchmark::State& state, bool halves)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    const auto file = juce::File (folder != nullptr ? folder : "").getChildFile ("ten-minutes.wav");
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    if (folder == nullptr || ! qn::decodeWholeFile (formats, file, audio, rate))
    {
        state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (qn::measureLoudness (audio.getReadPointer (0), audio.getReadPointer (1), audio.getNumSamples() - 2,
                                                       rate, {}, halves ? qn::defaultMeasureSplitFrames : std::numeric_limits<int>::max()));
}
} // namespace

BENCHMARK_CAPTURE (BM_measureTenMinutes, one_thread, false)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (BM_measureTenMinutes, two_halves, true)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (BM_oggInOneOrTwoHalves, one_thread, false)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (BM_oggInOneOrTwoHalves, two_halves, true)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (BM_loadPad, wav, "ten-minutes.wav", 48000.0)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_loadPad, flac, "ten-minutes.flac", 48000.0)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_loadPad, ogg, "ten-minutes.ogg", 48000.0)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_loadPad, mp3, "ten-minutes.mp3", 48000.0)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_loadPad, m4a, "ten-minutes.m4a", 48000.0)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_loadPad, opus, "ten-minutes.opus", 48000.0)->Unit (benchmark::kMillisecond)->Iterations (3);
// The same 48 kHz WAV under a 44.1 kHz host: converted as it loads.
BENCHMARK_CAPTURE (BM_loadPad, wav_converted, "ten-minutes.wav", 44100.0)->Unit (benchmark::kMillisecond)->Iterations (3);
