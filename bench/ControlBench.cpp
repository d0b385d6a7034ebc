// The ways in beside the mouse, measured on real sockets:
// - BM_oscToRequest: a /vorrel/pad/1/fire datagram sent on loopback until the player holds the
//   pad's start request (the audio thread starts it at its next block), beside
//   BM_udpRoundTripBaseline, a datagram to a plain socket and read back: the floor.
// - BM_keyToRequest: a key press handed to the window until the request is held.
// - BM_oscFlood: 10,000 datagrams a second (fires, levels, garbage) for QN_FLOOD_SECONDS (10 by
//   default) while the message thread runs and an audio thread renders 512-frame blocks at
//   real-time pace: the longest message-loop step, the slowest block against its budget, and
//   the memory before and after.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "editor/PadsEditor.h"
#include "plugin/player/PadsProcessor.h"

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

// Builds an OSC message: the address, the type tags, then the arguments as given, so the caller
// passes them already big-endian and in multiples of four bytes. The 18 characters of
// /vorrel/pad/1/fire become 20 bytes and the lone comma becomes 4, which makes a 24-byte datagram.
std::vector<uint8_t> oscMessage (const std::string& address, const std::string& tags = ",", std::vector<uint8_t> args = {})
{
    std::vector<uint8_t> bytes;
    for (const auto& text : { address, tags })
    {
        bytes.insert (bytes.end(), text.begin(), text.end());
        // The zero goes in before the length is tested, because an OSC string needs a terminator
        // even when its length is already a multiple of four: the 20 characters of
        // /vorrel/nothing/here take 24 bytes.
        do
            bytes.push_back (0);
        while (bytes.size() % 4 != 0);
    }
    bytes.insert (bytes.end(), args.begin(), args.end());
    return bytes;
}

// Binding to port 0 lets the system pick an unused port. The probe closes on return, which frees
// that number for the player to bind.
int freePort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

// The number is parsed up to the first character that is not a digit, so the unit and the lines
// after it do no harm. Without a VmRSS line the result is 0.
long residentKilobytes()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("VmRSS:", false, false).trim().getLargeIntValue();
}

// Handles messages until none is pending and returns without waiting for more. It belongs on the
// message thread, which here is the thread that runs the benchmarks.
void pump()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A player with a file on pad 1, prepared, its OSC server on.
struct Player
{
    Player()
    {
        juce::AudioBuffer<float> tone (2, 48000);
        for (int k = 0; k < tone.getNumSamples(); ++k)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, k, 0.1f * std::sin ((float) k * 0.05f));
        file = juce::File::createTempFile (".wav");
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
        }
        proc.setRateAndBufferSizeDetails (48000.0, 512);
        proc.prepareToPlay (48000.0, 512);
        proc.show().loadPad (0, file);
        proc.osc().setSettings ({ true, freePort(), false });
    }
    ~Player()
    {
        proc.osc().setSettings ({});
        file.deleteFile();
    }

    // Lets the player take up the start requests it holds. The latency benchmarks call it between
    // two measurements; in the flood only the audio thread calls it, so buffer and midi need no
    // lock.
    void renderBlock()
    {
        proc.processBlock (buffer, midi);
        midi.clear();
    }

    juce::File file;
    qn::PadsProcessor proc;
    juce::AudioBuffer<float> buffer { 4, 512 };
    juce::MidiBuffer midi;
};

void BM_oscToRequest (benchmark::State& state)
{
    Player player;
    juce::DatagramSocket client;
    const auto fire = oscMessage ("/vorrel/pad/1/fire");
    const auto port = player.proc.osc().status().port;
    for (auto _ : state)
    {
        client.write ("127.0.0.1", port, fire.data(), (int) fire.size());
        const auto giveUp = Clock::now() + std::chrono::seconds (1);
        while (player.proc.voices().pendingTriggers (0) == 0)
            if (Clock::now() > giveUp)
            {
                state.SkipWithError ("a datagram was lost");
                return;
            }
        state.PauseTiming();
        player.renderBlock();
        state.ResumeTiming();
    }
}

void BM_udpRoundTripBaseline (benchmark::State& state)
{
    juce::DatagramSocket listener;
    listener.bindToPort (0, "127.0.0.1");
    juce::DatagramSocket client;
    const auto fire = oscMessage ("/vorrel/pad/1/fire");
    char received[256];
    for (auto _ : state)
    {
        client.write ("127.0.0.1", listener.getBoundPort(), fire.data(), (int) fire.size());
        // The read below does not block, so this wait is what gives the datagram time to arrive.
        // It lasts at most a second.
        listener.waitUntilReady (true, 1000);
        benchmark::DoNotOptimize (listener.read (received, sizeof received, false));
    }
}

void BM_keyToRequest (benchmark::State& state)
{
    Player player;
    player.proc.setKeysPlayPads (true);
    qn::PadsEditor editor (player.proc);
    const juce::KeyPress one ('1', {}, '1');
    for (auto _ : state)
    {
        // The press goes straight to the editor, so the time holds no window-system event
        // delivery.
        editor.keyPressed (one);
        while (player.proc.voices().pendingTriggers (0) == 0)
        {
        }
        state.PauseTiming();
        editor.keyStateChanged (false);
        player.renderBlock();
        state.ResumeTiming();
    }
}

void BM_oscFlood (benchmark::State& state)
{
    const auto* configured = std::getenv ("QN_FLOOD_SECONDS");
    const auto seconds = configured != nullptr ? std::max (1, std::atoi (configured)) : 10;
    Player player;
    const auto port = player.proc.osc().status().port;
    for (auto _ : state)
    {
        // Once warmed up, the memory the flood may grow.
        pump();
        const auto rssBefore = residentKilobytes();
        std::atomic<bool> going { true };

        std::atomic<double> slowestBlockMs { 0.0 };
        std::atomic<int> blocksOverBudget { 0 };
        std::thread audio ([&]
        {
            const auto budget = std::chrono::duration<double, std::milli> (512.0 / 48.0);
            auto next = Clock::now();
            while (going)
            {
                const auto start = Clock::now();
                player.renderBlock();
                const std::chrono::duration<double, std::milli> took = Clock::now() - start;
                slowestBlockMs = std::max (slowestBlockMs.load(), took.count());
                if (took > budget)
                    ++blocksOverBudget;
                next += std::chrono::duration_cast<Clock::duration> (budget);
                std::this_thread::sleep_until (next);
            }
        });

        std::atomic<long> sent { 0 };
        std::thread flood ([&]
        {
            juce::DatagramSocket client;
            std::vector<std::vector<uint8_t>> kinds;
            for (int pad = 1; pad <= 16; ++pad)
            {
                kinds.push_back (oscMessage ("/vorrel/pad/" + std::to_string (pad) + "/fire"));
                kinds.push_back (oscMessage ("/vorrel/pad/" + std::to_string (pad) + "/level", ",f", { 0xc0, 0xc0, 0, 0 }));
            }
            kinds.push_back ({ 0xde, 0xad, 0xbe, 0xef });
            kinds.push_back (oscMessage ("/vorrel/nothing/here"));
            const auto start = Clock::now();
            for (long k = 0; going; ++k)
            {
                // 10,000 a second, in bursts of ten every millisecond.
                std::this_thread::sleep_until (start + std::chrono::microseconds (k * 1000));
                for (int i = 0; i < 10; ++i, ++sent)
                {
                    const auto& datagram = kinds[(size_t) (sent % (long) kinds.size())];
                    client.write ("127.0.0.1", port, datagram.data(), (int) datagram.size());
                }
            }
        });

        double longestStepMs = 0.0;
        const auto end = Clock::now() + std::chrono::seconds (seconds);
        while (Clock::now() < end)
        {
            const auto start = Clock::now();
            pump();
            longestStepMs = std::max (longestStepMs, std::chrono::duration<double, std::milli> (Clock::now() - start).count());
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        going = false;
        flood.join();
        audio.join();
        pump();

        state.counters["datagrams_a_second"] = (double) sent.load() / seconds;
        state.counters["longest_message_step_ms"] = longestStepMs;
        state.counters["slowest_block_ms"] = slowestBlockMs.load();
        state.counters["block_budget_ms"] = 512.0 / 48.0;
        state.counters["blocks_over_budget"] = blocksOverBudget.load();
        state.counters["rss_growth_MB"] = (double) (residentKilobytes() - rssBefore) / 1024.0;
    }
}
} // namespace

BENCHMARK (BM_oscToRequest)->Unit (benchmark::kMicrosecond)->Iterations (2000);
BENCHMARK (BM_udpRoundTripBaseline)->Unit (benchmark::kMicrosecond)->Iterations (2000);
BENCHMARK (BM_keyToRequest)->Unit (benchmark::kMicrosecond)->Iterations (2000);
// One iteration is the entire flood. Wall-clock time is used because this thread sleeps through
// much of it, which CPU time would not show.
BENCHMARK (BM_oscFlood)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();
