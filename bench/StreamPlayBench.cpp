// Sixteen pads playing long files from disk at once, looping, in 64-frame blocks paced in
// real time, as an audio device would ask for them: blocks past their budget, frames the
// voices had to play as silence, and the disk thread's CPU time. scripts/bench compares that
// time with ffmpeg decoding (and converting) the same streams. QN_BENCH_FILES names the files'
// folder; QN_STREAM_SECONDS how long to play (300 unless told).
//
// And the time from a fire to a long pad's first sound, paced the same way: from its head in
// memory, and trimmed to start a minute in, where its first frames come from disk.
#include <benchmark/benchmark.h>

#include "plugin/player/PadsProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
void setParameter (qn::PadsProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The disk thread's CPU time (user and system), from the kernel's account of the thread that
// carries its name; -1 when there is none.
double diskThreadCpuSeconds()
{
    for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto dir = task.getFile();
        if (dir.getChildFile ("comm").loadFileAsString().trim() != qn::DiskStreamer::threadName)
            continue;
        // Fields 14 and 15 of stat: user and system time in clock ticks.
        const auto stat = dir.getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        return (fields[12].getDoubleValue() + fields[13].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK);
    }
    return -1.0;
}

void BM_sixteenStreamsInRealTime (benchmark::State& state)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    const auto* secondsText = std::getenv ("QN_STREAM_SECONDS");
    const auto seconds = secondsText != nullptr ? std::atof (secondsText) : 300.0;
    const char* names[] = { "two-minutes.flac", "two-minutes.mp3", "two-minutes-44k.flac", "two-minutes-44k.mp3" };
    constexpr double rate = 48000.0;
    constexpr int block = 64;

    qn::PadsProcessor p;
    p.setRateAndBufferSizeDetails (rate, block);
    p.prepareToPlay (rate, block);
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
    {
        const auto file = juce::File (folder != nullptr ? folder : "").getChildFile (names[pad % 4]);
        if (folder == nullptr || ! p.show().loadPad (pad, file))
        {
            state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
            return;
        }
        setParameter (p, qn::ids::loop (pad), 1.0f);
        setParameter (p, qn::ids::keep (pad), 1.0f);
    }
    p.show().waitForMeasurements();
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
        p.commands().send (qn::ShowCommand::fire (pad));

    const auto budget = std::chrono::duration<double> (block / rate);
    const auto blocks = (int64_t) (seconds * rate / block);
    int64_t over = 0;
    double longestUs = 0.0;
    const auto diskBefore = diskThreadCpuSeconds();
    for (auto _ : state)
    {
        juce::AudioBuffer<float> buffer (4, block);
        juce::MidiBuffer midi;
        midi.ensureSize (2048);
        auto due = std::chrono::steady_clock::now();
        for (int64_t k = 0; k < blocks; ++k)
        {
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (budget);
            // What the last block sent out (the pads' lights) is not this block's input.
            midi.clear();
            const auto start = std::chrono::steady_clock::now();
            p.processBlock (buffer, midi);
            const auto took = std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            longestUs = std::max (longestUs, took);
            over += took > budget.count() * 1e6 ? 1 : 0;
            std::this_thread::sleep_until (due);
        }
    }
    int64_t starved = 0;
    int playing = 0;
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
    {
        starved += p.voices().starvedFrames (pad);
        playing += p.voices().isPlaying (pad) ? 1 : 0;
    }
    state.counters["seconds"] = seconds;
    state.counters["pads_playing"] = playing;
    state.counters["starved_frames"] = (double) starved;
    state.counters["blocks_over_budget"] = (double) over;
    state.counters["longest_block_us"] = longestUs;
    state.counters["disk_cpu_s"] = diskThreadCpuSeconds() - diskBefore;
}

// The pad's first sound after each of `fires` fires, in ms from the block the fire was sent
// before: blocks paced in real time, the pad stopped and left silent for a while in between.
std::vector<double> firstSoundMs (qn::PadsProcessor& p, int pad, int fires)
{
    constexpr double rate = 48000.0;
    constexpr int block = 64;
    const auto budget = std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (block / rate));
    juce::AudioBuffer<float> buffer (4, block);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    auto due = std::chrono::steady_clock::now();
    const auto runBlock = [&]
    {
        due += budget;
        midi.clear();
        buffer.clear();
        p.processBlock (buffer, midi);
        std::this_thread::sleep_until (due);
    };
    std::vector<double> times;
    for (int f = 0; f < fires; ++f)
    {
        p.commands().send (qn::ShowCommand::fire (pad));
        int blocks = 0;
        // Main is delayed; Speaker (channels 2 and 3) is the pad's direct sound.
        for (; blocks < (int) rate && buffer.getMagnitude (2, 0, block) == 0.0f; ++blocks)
            runBlock();
        times.push_back ((blocks - 1) * block / rate * 1000.0);
        p.commands().send (qn::ShowCommand::stopAll());
        // Half a second of silence: the disk thread goes back to rest.
        for (int k = 0; k < (int) (0.5 * rate / block); ++k)
            runBlock();
    }
    return times;
}

void BM_firstSoundOfALongPad (benchmark::State& state)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    const char* names[] = { "two-minutes.flac", "two-minutes-44k.mp3" };
    constexpr double rate = 48000.0;
    qn::PadsProcessor p;
    p.setRateAndBufferSizeDetails (rate, 64);
    p.prepareToPlay (rate, 64);
    for (int pad = 0; pad < 4; ++pad)
    {
        if (folder == nullptr || ! p.show().loadPad (pad, juce::File (folder).getChildFile (names[pad % 2])))
        {
            state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
            return;
        }
        setParameter (p, qn::ids::fade, 5.0f);
    }
    // Pads 2 and 3 start a minute in.
    for (int pad = 2; pad < 4; ++pad)
    {
        qn::CueSettings cue;
        cue.trimInMs = 60000;
        p.show().setCue (pad, cue);
    }
    p.show().waitForMeasurements();
    std::vector<double> head, trimmed;
    for (auto _ : state)
        for (int pad = 0; pad < 4; ++pad)
        {
            const auto times = firstSoundMs (p, pad, 10);
            (pad < 2 ? head : trimmed).insert ((pad < 2 ? head : trimmed).end(), times.begin(), times.end());
        }
    const auto median = [] (std::vector<double> v) { std::sort (v.begin(), v.end()); return v[v.size() / 2]; };
    state.counters["head_median_ms"] = median (head);
    state.counters["head_longest_ms"] = *std::max_element (head.begin(), head.end());
    state.counters["trimmed_median_ms"] = median (trimmed);
    state.counters["trimmed_longest_ms"] = *std::max_element (trimmed.begin(), trimmed.end());
}
} // namespace

BENCHMARK (BM_sixteenStreamsInRealTime)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
BENCHMARK (BM_firstSoundOfALongPad)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime();
