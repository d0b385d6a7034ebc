// processBlock with all 16 pads sounding, against a baseline that only sums the same
// 16 streams (no interpolation, fades or gain).
#include <benchmark/benchmark.h>

#include "BenchAudio.h"
#include "plugin/player/PadsProcessor.h"

namespace
{
constexpr double hostRate = 48000.0;
// Differs from the host rate, so the pads must be resampled: 0.91875 file frames for each host
// frame.
constexpr double fileRate = 44100.0;
constexpr int fileFrames = 441000;  // 10 s

// An existing file is reused by name alone, and nothing here deletes the folder. After a change to
// the length, rate or noise below, old files must be removed by hand to take effect. The seed
// depends on the index, so each pad gets its own repeatable noise.
juce::File writeLoop (const juce::File& folder, int index)
{
    const auto file = folder.getChildFile ("pad" + juce::String (index) + ".wav");
    if (file.existsAsFile())
        return file;
    juce::AudioBuffer<float> audio (2, fileFrames);
    juce::Random random (index + 1);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < fileFrames; ++k)
            audio.setSample (c, k, random.nextFloat() * 0.2f - 0.1f);
    qn::bench::writeWav (file, audio, fileRate);
    return file;
}

juce::File benchFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qn-bench");
    folder.createDirectory();
    return folder;
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that hosts use.
// The id must exist, as the pointer is used unchecked.
void setParameter (qn::PadsProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.parameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Call it after the timing loop, when the iteration count is final. Both counters are inverted
// rates, so they give time per unit instead of units per second.
void reportRealTime (benchmark::State& state, int block)
{
    const auto frames = (double) state.iterations() * block;
    state.SetItemsProcessed ((int64_t) frames);
    // Per-frame time, and the share of one core that real-time playback at 48 kHz needs.
    state.counters["ns_per_frame"] = benchmark::Counter (frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Example: 48,000 frames are one second of audio, counted as 0.01. If they took 0.02 s, the
    // rate is 0.5 and its inverse 2, so 2 % of a core.
    state.counters["pct_realtime"] = benchmark::Counter (frames / hostRate * 0.01,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_processBlock16Pads (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    const auto folder = benchFolder();
    qn::PadsProcessor p;
    p.setRateAndBufferSizeDetails (hostRate, block);
    p.prepareToPlay (hostRate, block);
    for (int pad = 0; pad < 16; ++pad)
    {
        p.show().loadPad (pad, writeLoop (folder, pad));
        setParameter (p, qn::ids::loop (pad), 1.0f);
        setParameter (p, qn::ids::keep (pad), 1.0f);
        p.commands().send (qn::ShowCommand::fire (pad));
    }
    setParameter (p, qn::ids::delay, 120.0f);
    // The pool measures what was loaded; the blocks are timed once it has finished.
    p.show().waitForMeasurements();

    juce::AudioBuffer<float> buffer (4, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // As a host does: what the player sent (its pads' lights) is not the next block's input.
        midi.clear();
    }
    for (int pad = 0; pad < 16; ++pad)
        if (! p.voices().isPlaying (pad))
            state.SkipWithError ("a pad stopped");
    reportRealTime (state, block);
}

// Gives the least that mixing 16 stereo streams can cost at the same block size. Each stream has
// memory of its own, so the sums read as much separate audio as 16 pads would.
void BM_sum16StreamsBaseline (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    std::vector<juce::AudioBuffer<float>> streams;
    juce::Random random (3);
    for (int pad = 0; pad < 16; ++pad)
    {
        streams.emplace_back (2, fileFrames + 2);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < fileFrames + 2; ++k)
                streams.back().setSample (c, k, random.nextFloat() * 0.2f - 0.1f);
    }
    juce::AudioBuffer<float> out (2, block);
    int pos = 0;
    for (auto _ : state)
    {
        out.clear();
        // Starts over when a full block no longer fits, so the tail is skipped: with 512-frame
        // blocks, 861 blocks cover 440,832 frames and the last 168 are not read.
        if (pos + block > fileFrames)
            pos = 0;
        for (const auto& s : streams)
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::add (out.getWritePointer (c), s.getReadPointer (c, pos), block);
        pos += block;
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportRealTime (state, block);
}
} // namespace

// The arguments are the block sizes in frames, the same for both benchmarks so that their results
// can be compared pair by pair.
BENCHMARK (BM_processBlock16Pads)->Arg (64)->Arg (512);
BENCHMARK (BM_sum16StreamsBaseline)->Arg (64)->Arg (512);
