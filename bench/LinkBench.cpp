// Link's processBlock at 48 kHz in 64-frame stereo blocks: idle (no run in the table, nothing
// held), and listening while a run is in progress (the matched filter runs on every frame, and
// each block is paired with the player's cycle).
#include <benchmark/benchmark.h>

#include "engine/shared/ClickWave.h"
#include "engine/shared/Cycles.h"
#include "engine/shared/SharedFiles.h"
#include "plugin/link/LinkProcessor.h"

namespace
{
constexpr double rate = 48000.0;

void run (benchmark::State& state, bool listening)
{
    const auto block = (int) state.range (0);
    // Tables of the benchmark's own, so that it neither reads nor disturbs a real player's.
    static qn::MeasureTable table {};
    static qn::TriggerFile trigger {};
    static qn::CycleFile cycles {};
    table.run = listening ? 7 : 0;
    table.sent = listening ? 1 : 0;
    table.count = 0;
    qn::LinkProcessor link ({ &table, &trigger, &cycles, qn::steadyClockNanos });
    link.setRateAndBufferSizeDetails (rate, block);
    link.prepareToPlay (rate, block);

    // Noise with a click now and then, as a microphone hears a run.
    juce::AudioBuffer<float> input (2, 48000);
    juce::Random random (3);
    const auto click = qn::makeClickWave (rate);
    for (int k = 0; k < input.getNumSamples(); ++k)
    {
        const auto value = (random.nextFloat() - 0.5f) * 0.002f + (k % 24000 < (int) click.size() ? click[(size_t) (k % 24000)] * 0.1f : 0.0f);
        input.setSample (0, k, value);
        input.setSample (1, k, value);
    }
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    int64_t blocks = 0;
    for (auto _ : state)
    {
        // The player keeps its run alive; the listener keeps listening.
        if (listening && blocks++ % 256 == 0)
        {
            table.runBeat = qn::millisecondCounter();
            table.count = 0;
        }
        if (listening)
        {
            qn::publishCycle (cycles, { 7, qn::steadyClockNanos(), blocks * block, 1000.0, block, 0, rate,
                                        qn::millisecondCounter() });
        }
        if (position + block > input.getNumSamples())
            position = 0;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, position, block);
        position += block;
        link.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto frames = (double) state.iterations() * block;
    state.SetItemsProcessed ((int64_t) frames);
    // The share of one core that real-time processing at 48 kHz needs, in percent.
    state.counters["pct_realtime"] = benchmark::Counter (frames / rate * 0.01,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_linkIdle (benchmark::State& state)
{
    run (state, false);
}

void BM_linkListening (benchmark::State& state)
{
    run (state, true);
}

BENCHMARK (BM_linkIdle)->Arg (64)->Arg (512);
BENCHMARK (BM_linkListening)->Arg (64)->Arg (512);
} // namespace
