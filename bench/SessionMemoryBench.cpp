// What a session of long files costs: the time restoring it holds the host's thread, and the
// process's resident memory once every pad is loaded and measured. scripts/bench runs each
// case in a process of its own, so that its memory is its own; the files come from there
// (QN_BENCH_FILES names their folder).
#include <benchmark/benchmark.h>

#include "plugin/player/PadsProcessor.h"
#include "engine/decode/AudioFormats.h"
#include "engine/decode/SampleDecoder.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
double residentMB()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Sixteen pads from two files, taken in turn (each pad holds its own head and stream).
juce::Array<juce::File> sixteenOf (benchmark::State& state, const char* first, const char* second)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    juce::Array<juce::File> files;
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        files.add (juce::File (folder != nullptr ? folder : "").getChildFile (pad % 2 == 0 ? first : second));
    if (folder == nullptr || ! files[0].existsAsFile() || ! files[1].existsAsFile())
        state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
    return files;
}

// A session of the sixteen files restored by the host, as a DAW opens a project: the time the
// call holds its thread, then the memory once the loads and measurements have ended.
void BM_restoreSession (benchmark::State& state, const char* first, const char* second)
{
    const auto files = sixteenOf (state, first, second);
    if (state.error_occurred())
        return;
    juce::MemoryBlock session;
    {
        qn::PadsProcessor p;
        for (int pad = 0; pad < qn::padsPerPage; ++pad)
            p.show().markPadMissing (pad, files[pad].getFullPathName());
        p.getStateInformation (session);
    }
    const auto before = residentMB();
    std::unique_ptr<qn::PadsProcessor> p;
    double restoreMs = 0.0;
    for (auto _ : state)
    {
        p = std::make_unique<qn::PadsProcessor>();
        p->prepareToPlay (48000.0, 512);
        const auto start = std::chrono::steady_clock::now();
        p->setStateInformation (session.getData(), (int) session.getSize());
        restoreMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        p->show().waitForMeasurements();
        state.ResumeTiming();
    }
    int loaded = 0;
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        loaded += p->show().pads().sample (pad) != nullptr ? 1 : 0;
    state.counters["restore_ms"] = restoreMs;
    state.counters["pads_loaded"] = loaded;
    state.counters["resident_MB"] = residentMB();
    state.counters["resident_MB_before"] = before;
}

// The same sixteen files decoded whole into memory, as every pad held them before long files
// played from disk: the figure the streamed session is measured against, in the same run.
void BM_wholeFilesInMemory (benchmark::State& state, const char* first, const char* second)
{
    const auto files = sixteenOf (state, first, second);
    if (state.error_occurred())
        return;
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);
    qn::PadsProcessor p;
    std::vector<juce::AudioBuffer<float>> held ((size_t) qn::padsPerPage);
    for (auto _ : state)
        for (int pad = 0; pad < qn::padsPerPage; ++pad)
        {
            double rate = 0.0;
            if (! qn::decodeWholeFile (formats, files[pad], held[(size_t) pad], rate))
                state.SkipWithError ("a file did not decode");
        }
    state.counters["resident_MB"] = residentMB();
}
} // namespace

BENCHMARK_CAPTURE (BM_restoreSession, sixty_minutes, "sixty-minutes.flac", "sixty-minutes.mp3")
    ->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK_CAPTURE (BM_restoreSession, two_minutes, "two-minutes.flac", "two-minutes.mp3")
    ->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
BENCHMARK_CAPTURE (BM_wholeFilesInMemory, two_minutes, "two-minutes.flac", "two-minutes.mp3")
    ->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

namespace
{
// One long file to a pad on the caller's thread: playable once this returns (its loudness is
// measured in the background afterwards).
void BM_loadLongPad (benchmark::State& state, const char* name)
{
    const auto files = sixteenOf (state, name, name);
    if (state.error_occurred())
        return;
    qn::PadsProcessor p;
    p.prepareToPlay (48000.0, 512);
    for (auto _ : state)
    {
        if (! p.show().loadPad (0, files[0]))
            state.SkipWithError ("loadPad failed");
        state.PauseTiming();
        p.show().waitForMeasurements();
        p.show().clearPad (0);
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK_CAPTURE (BM_loadLongPad, flac, "sixty-minutes.flac")->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (BM_loadLongPad, mp3, "sixty-minutes.mp3")->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
