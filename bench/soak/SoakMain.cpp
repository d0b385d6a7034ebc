// A long night of use at once: the player and Link in a host that paces 64-frame blocks in
// real time, while the message thread fires, fades and stops pads, loads and clears files,
// switches presets, saves and restores the session and measures with Link, and the audio
// thread fires pads by MIDI and automates parameters. Reports the blocks' times against their
// budget, allocations on the audio thread, and what the process held at the start and the end.
// Usage: qn_soak <seconds> <folder of audio files> <scratch folder>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "bench/soak/BlockTimes.h"
#include "bench/soak/ProcessFigures.h"
#include "plugin/link/LinkProcessor.h"
#include "plugin/player/PadsProcessor.h"
#if QN_SOAK_AUDITS_ALLOCATIONS
 #include "tests/realtime/AllocationAudit.h"
#endif

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;
constexpr int block = 64;
// The room between the player's Speaker and Link's microphone: 37.5 ms at -20 dB.
constexpr int roomFrames = 1800;

struct Counts
{
    int fires = 0, fades = 0, stops = 0, loads = 0, clears = 0, swaps = 0, presets = 0,
        states = 0, measurements = 0, measured = 0;
    std::atomic<int> automations { 0 };
};

int64_t threadCpuMicros() noexcept
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (int64_t) now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

double megabytes (int64_t bytes) { return (double) bytes / (1024.0 * 1024.0); }

// The machine's own stalls, the reference for the blocks' times: a second thread paced and
// prioritised as the audio thread, whose "block" is a fixed 2,000 steps of arithmetic with no
// memory, no lock and no call. Whatever makes it late is the system's (other threads, the
// kernel, the hypervisor taking the virtual CPU), not the player's.
class EmptyBlocks
{
public:
    explicit EmptyBlocks (qn::soak::BlockTimes& timesIn) : times (timesIn) {}

    void start()
    {
        thread = std::thread ([this] {
            sched_param priority {};
            priority.sched_priority = 70;
            ::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &priority);
            const auto begin = Clock::now();
            volatile double sink = 0.0;
            for (int64_t b = 0; running; ++b)
            {
                std::this_thread::sleep_until (begin + std::chrono::nanoseconds ((int64_t) ((double) (b * block) / rate * 1e9)));
                const auto started = Clock::now();
                double x = 1.0;
                for (int k = 0; k < 2000; ++k)
                    x = x * 1.0000001 + 1e-9;
                sink = x;
                times.add (std::chrono::duration_cast<std::chrono::microseconds> (Clock::now() - started).count());
            }
            (void) sink;
        });
    }

    void stop()
    {
        running = false;
        thread.join();
    }

private:
    qn::soak::BlockTimes& times;
    std::atomic<bool> running { true };
    std::thread thread;
};

// The host's audio thread: a block every 64 frames of wall-clock time, player then Link.
class PacedHost
{
public:
    PacedHost (qn::PadsProcessor& playerIn, qn::LinkProcessor& linkIn, qn::soak::BlockTimes& timesIn,
               qn::soak::BlockTimes& cpuTimesIn, Counts& countsIn)
        : player (playerIn), link (linkIn), times (timesIn), cpuTimes (cpuTimesIn), counts (countsIn)
    {
        midi.ensureSize (8192);
        for (auto* p : player.getParameters())
            automatable.push_back (p);
    }

    void start() { thread = std::thread ([this] { run(); }); }
    void stop()
    {
        running = false;
        thread.join();
    }
    int64_t allocations() const { return allocated.load(); }
    bool ranRealTime() const { return realTime.load(); }

private:
    void run()
    {
        // As hosts do: the audio thread at a real-time priority where the system allows it.
        sched_param priority {};
        priority.sched_priority = 70;
        realTime = ::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &priority) == 0;
       #if QN_SOAK_AUDITS_ALLOCATIONS
        // The first second lets the framework's lazily made things be made.
        int64_t audited = -(int64_t) (rate / block);
       #endif
        std::minstd_rand random (7);
        const auto begin = Clock::now();
        for (int64_t b = 0; running; ++b)
        {
            std::this_thread::sleep_until (begin + std::chrono::nanoseconds ((int64_t) ((double) (b * block) / rate * 1e9)));
           #if QN_SOAK_AUDITS_ALLOCATIONS
            std::optional<qn::test::AllocationAudit> audit;
            if (++audited > 0)
                audit.emplace();
           #endif
            const auto started = Clock::now();
            const auto cpuStarted = threadCpuMicros();
            oneBlock (random);
            times.add (std::chrono::duration_cast<std::chrono::microseconds> (Clock::now() - started).count());
            // The thread's own CPU time leaves out what the system took from it meanwhile
            // (other threads, interrupts, the hypervisor): the work the block itself did.
            cpuTimes.add (threadCpuMicros() - cpuStarted);
           #if QN_SOAK_AUDITS_ALLOCATIONS
            audit.reset();
            allocated = (int64_t) (qn::test::auditedAllocations() + qn::test::auditedFrees());
           #endif
        }
    }

    void oneBlock (std::minstd_rand& random)
    {
        midi.clear();
        // About two MIDI fires and ten automation moves a second.
        if (random() % 375 == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (int) (random() % 16), (juce::uint8) 100), (int) (random() % block));
            ++midiFires;
        }
        if (random() % 75 == 0 && ! automatable.empty())
        {
            automatable[random() % automatable.size()]->setValue ((float) (random() % 1001) / 1000.0f);
            counts.automations.fetch_add (1, std::memory_order_relaxed);
        }
        out.clear();
        player.processBlock (out, midi);
        // The microphone hears the Speaker output of roomFrames ago, and some noise.
        for (int k = 0; k < block; ++k)
            speaker[(written + (size_t) k) & ringMask] = out.getSample (2, k);
        for (int k = 0; k < block; ++k)
        {
            const auto value = 0.1f * speaker[(written + (size_t) k - (size_t) roomFrames) & ringMask]
                               + 1e-4f * ((float) (random() % 2001) / 1000.0f - 1.0f);
            mic.setSample (0, k, value);
            mic.setSample (1, k, value);
        }
        written += block;
        link.processBlock (mic, none);
    }

public:
    std::atomic<int> midiFires { 0 };

private:
    qn::PadsProcessor& player;
    qn::LinkProcessor& link;
    qn::soak::BlockTimes& times;
    qn::soak::BlockTimes& cpuTimes;
    Counts& counts;
    std::vector<juce::AudioProcessorParameter*> automatable;
    juce::AudioBuffer<float> out { 4, block };
    juce::AudioBuffer<float> mic { 2, block };
    juce::MidiBuffer midi, none;
    static constexpr size_t ringMask = 4095;
    std::vector<float> speaker = std::vector<float> (ringMask + 1);
    size_t written = ringMask + 1;
    std::atomic<bool> running { true };
    std::atomic<bool> realTime { false };
    std::atomic<int64_t> allocated { 0 };
    std::thread thread;
};

// The message thread's work for `ms` milliseconds: whatever the background sends it.
void handleMessagesFor (int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds (ms);
    while (Clock::now() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

// Waits, handling messages, until the pads have stopped loading (30 s at most).
void settle (qn::PadsProcessor& player)
{
    for (int i = 0; i < 300 && player.show().isLoading(); ++i)
        handleMessagesFor (100);
    handleMessagesFor (200);
}

void printFigures (const char* when, const qn::soak::ProcessFigures& f)
{
    std::printf ("%s: resident %.1f MB, %d open files, %d threads\n", when, megabytes (f.residentBytes), f.openFiles, f.threads);
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <seconds> <folder of audio files> <scratch folder>\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof (argv[1]);
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (juce::String::fromUTF8 (argv[2])), false, "*", juce::File::findFiles))
        files.add (entry.getFile());
    files.sort();
    if (files.size() < 4)
    {
        std::fprintf (stderr, "%s holds fewer than four files\n", argv[2]);
        return 2;
    }
    const juce::File scratch (juce::String::fromUTF8 (argv[3]));

    qn::PadsProcessor player;
    qn::LinkProcessor link;
    player.show().setPresetFolder (scratch.getChildFile ("presets"));
    player.prepareToPlay (rate, block);
    link.prepareToPlay (rate, block);

    std::minstd_rand random (11);
    const auto anyFile = [&] { return files[(int) (random() % (unsigned) files.size())]; };
    // Three presets of different files, one of them naming a file that is not there.
    for (int preset = 0; preset < 3; ++preset)
    {
        for (int pad = 0; pad < 16; ++pad)
            player.show().clearPad (pad);
        juce::Array<juce::File> set;
        for (int pad = 0; pad < 6 + 4 * preset; ++pad)
            set.add (anyFile());
        player.show().loadPadsInBackground (0, set);
        settle (player);
        if (preset == 2)
            player.show().markPadMissing (15, scratch.getChildFile ("gone.wav").getFullPathName());
        player.show().savePreset ("Soak " + juce::String (preset + 1));
    }

    qn::soak::BlockTimes times, cpuTimes;
    Counts counts;
    PacedHost host (player, link, times, cpuTimes, counts);
    host.start();
    qn::soak::BlockTimes emptyTimes;
    EmptyBlocks empty (emptyTimes);
    empty.start();

    const auto begin = Clock::now();
    const auto end = begin + std::chrono::milliseconds ((int64_t) (seconds * 1000.0));
    // The start's figures once everything has been done a few times (a tenth of the run, at
    // least 30 s): pools, caches and the framework's singletons are made by then.
    const auto warm = begin + std::chrono::milliseconds ((int64_t) std::max (30000.0, seconds * 100.0));
    std::optional<qn::soak::ProcessFigures> atStart;
    int64_t lowest = INT64_MAX, highest = 0, lowestThisMinute = INT64_MAX;
    // Each minute's lowest resident memory after the warm-up: what is held with the fewest
    // files loaded, which grows only when something leaks.
    std::vector<int64_t> minuteLows;
    auto nextReport = begin + std::chrono::seconds (60);
    juce::MemoryBlock savedState;
    bool measuring = false;

    while (Clock::now() < end)
    {
        handleMessagesFor (20 + (int) (random() % 180));
        const auto roll = random() % 1000;
        if (roll < 400)
        {
            player.commands().send (qn::ShowCommand::fire ((int) (random() % 16)));
            ++counts.fires;
        }
        else if (roll < 430)
        {
            player.commands().send (qn::ShowCommand::fadeAll());
            ++counts.fades;
        }
        else if (roll < 460)
        {
            player.commands().send (qn::ShowCommand::stopAll());
            ++counts.stops;
        }
        else if (roll < 600)
        {
            player.show().loadPadsInBackground ((int) (random() % 16), { anyFile() });
            ++counts.loads;
        }
        else if (roll < 660)
        {
            player.show().clearPad ((int) (random() % 16));
            ++counts.clears;
        }
        else if (roll < 700)
        {
            player.show().swapPads ((int) (random() % 16), (int) (random() % 16));
            ++counts.swaps;
        }
        else if (roll < 760)
        {
            player.show().loadPreset ("Soak " + juce::String (1 + (int) (random() % 3)));
            ++counts.presets;
        }
        else if (roll < 820)
        {
            // The host saves the session, and now and then restores a saved one.
            player.getStateInformation (savedState);
            if (random() % 2 == 0)
                player.setStateInformation (savedState.getData(), (int) savedState.getSize());
            ++counts.states;
        }
        else if (roll < 830 && ! measuring && player.measureState() == qn::MeasureState::idle)
        {
            player.commands().send (qn::ShowCommand::measure());
            measuring = true;
            ++counts.measurements;
        }
        if (measuring && player.measureState() == qn::MeasureState::finished)
        {
            const auto said = player.finishMeasurement();
            measuring = false;
            counts.measured += said.containsChar ('(');
        }

        if (! atStart && Clock::now() >= warm)
        {
            settle (player);
            atStart = qn::soak::ProcessFigures::now();
            printFigures ("start (after the warm-up)", *atStart);
        }
        if (atStart)
        {
            const auto resident = qn::soak::ProcessFigures::now().residentBytes;
            lowest = std::min (lowest, resident);
            highest = std::max (highest, resident);
            lowestThisMinute = std::min (lowestThisMinute, resident);
        }
        if (Clock::now() >= nextReport)
        {
            nextReport += std::chrono::seconds (60);
            const auto f = qn::soak::ProcessFigures::now();
            std::printf ("%4.0f s: %lld blocks, longest %lld us (CPU %lld us), %lld over budget, resident %.1f MB (lowest this minute %.1f), "
                         "%d files, %d threads\n",
                         std::chrono::duration<double> (Clock::now() - begin).count(), (long long) times.count(),
                         (long long) times.longestMicros(), (long long) cpuTimes.longestMicros(),
                         (long long) times.over ((int64_t) (block / rate * 1e6)), megabytes (f.residentBytes), lowestThisMinute == INT64_MAX ? 0.0 : megabytes (lowestThisMinute),
                         f.openFiles, f.threads);
            if (lowestThisMinute != INT64_MAX)
                minuteLows.push_back (lowestThisMinute);
            lowestThisMinute = INT64_MAX;
            std::fflush (stdout);
        }
    }

    // The end's figures at rest, as the start's were taken.
    settle (player);
    for (int i = 0; i < 100 && player.measureState() == qn::MeasureState::running; ++i)
        handleMessagesFor (100);
    const auto atEnd = qn::soak::ProcessFigures::now();
    host.stop();
    empty.stop();

    const auto budget = (int64_t) (block / rate * 1e6);
    std::printf ("\n== soak: %.0f s of %d-frame blocks at %.0f Hz (budget %lld us a block) ==\n", seconds, block, rate, (long long) budget);
    std::printf ("audio thread: %s\n", host.ranRealTime() ? "real-time priority (SCHED_FIFO 70), as hosts run it"
                                                         : "ordinary priority (the system allowed no real-time one)");
    std::printf ("blocks: %lld; longest %lld us (%.2f of the budget); 99.9th percentile %lld us; 99.99th %lld us\n",
                 (long long) times.count(), (long long) times.longestMicros(), (double) times.longestMicros() / (double) budget,
                 (long long) times.percentile (0.999), (long long) times.percentile (0.9999));
    std::printf ("blocks over budget: %lld\n", (long long) times.over (budget));
    std::printf ("reference, an empty block on a second real-time thread paced alike: longest %lld us; 99.99th percentile "
                 "%lld us; over budget %lld (the machine's own stalls); longest player block / longest empty block %.2f\n",
                 (long long) emptyTimes.longestMicros(), (long long) emptyTimes.percentile (0.9999),
                 (long long) emptyTimes.over (budget),
                 (double) times.longestMicros() / (double) std::max<int64_t> (1, emptyTimes.longestMicros()));
    std::printf ("the audio thread's own CPU time in a block: longest %lld us (%.2f of the budget); 99.99th percentile %lld us; "
                 "over budget %lld\n",
                 (long long) cpuTimes.longestMicros(), (double) cpuTimes.longestMicros() / (double) budget,
                 (long long) cpuTimes.percentile (0.9999), (long long) cpuTimes.over (budget));
   #if QN_SOAK_AUDITS_ALLOCATIONS
    std::printf ("allocations and frees on the audio thread after its first second: %lld\n", (long long) host.allocations());
   #endif
    std::printf ("done: %d fires (+%d by MIDI), %d FADE ALL, %d STOP ALL, %d loads, %d clears, %d swaps, %d presets, "
                 "%d session saves (half restored), %d measurements (%d gave a delay), %d automation moves\n",
                 counts.fires, host.midiFires.load(), counts.fades, counts.stops, counts.loads, counts.clears, counts.swaps,
                 counts.presets, counts.states, counts.measurements, counts.measured, counts.automations.load());
    if (atStart)
    {
        printFigures ("start", *atStart);
        printFigures ("end", atEnd);
        std::printf ("resident memory after the warm-up: lowest %.1f MB, highest %.1f MB; end / start %.3f\n",
                     megabytes (lowest), megabytes (highest), (double) atEnd.residentBytes / (double) atStart->residentBytes);
        if (minuteLows.size() >= 2)
            std::printf ("lowest resident memory of the first minute after the warm-up %.1f MB, of the last %.1f MB; "
                         "the highest of all minutes' lowest %.1f MB\n",
                         megabytes (minuteLows.front()), megabytes (minuteLows.back()),
                         megabytes (*std::max_element (minuteLows.begin(), minuteLows.end())));
        std::printf ("open files end - start: %d; threads end - start: %d\n", atEnd.openFiles - atStart->openFiles,
                     atEnd.threads - atStart->threads);
    }
    player.releaseResources();
    link.releaseResources();
    return 0;
}
