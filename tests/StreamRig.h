#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/pads/PadBank.h"
#include "engine/playback/Voices.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <vector>

namespace qn::test
{
// A file's reader that stops, at its read `at`, until the test lets it go on: a disk that
// sleeps in the middle of a stream, for as long as the test wants.
struct Gate
{
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> holding { false };
    std::atomic<int> reads { 0 };
    int at = 0;

    void pass()
    {
        if (++reads != at)
            return;
        std::unique_lock hold (lock);
        holding = true;
        opened.wait (hold, [this] { return open; });
        holding = false;
    }
    void release()
    {
        const std::scoped_lock hold (lock);
        open = true;
        opened.notify_all();
    }
};

struct GatedReader : StreamReader
{
    GatedReader (std::unique_ptr<StreamReader> r, Gate& g) : inner (std::move (r)), gate (g) {}
    int read (float* left, float* right, int frames) override
    {
        gate.pass();
        return inner->read (left, right, frames);
    }
    std::unique_ptr<StreamReader> inner;
    Gate& gate;
};

// The voices of one processor without the processor: a pad bank, the voices and the
// parameters they read, at a rate and block size, driven block by block from the test's
// thread (as the audio thread). Outputs are the voices' mix, kept whole.
struct StreamRig
{
    explicit StreamRig (double rate = 48000.0, int blockSize = 512, StreamOpener open = {});
    // Reading the files through the gate, which it opens as it ends (the disk thread must not
    // be left waiting in it).
    StreamRig (Gate& gate, double rate = 48000.0, int blockSize = 512);
    ~StreamRig();

    void publish (int pad, std::shared_ptr<Sample> sample);
    // One block: as a show plays it, or as an offline render does (waiting for the disk).
    void runBlock (bool waitForDisk);
    void run (int frames, bool waitForDisk);

    double rate;
    int block;
    std::array<std::atomic<float>, numPads> gainDb {}, keep {}, loop {}, noTrigger {};
    std::atomic<float> fadeOutMs { 10.0f }, fadeAllSeconds { 1.0f }, loudness { 0.0f };
    VoiceControls controls;
    PadBank bank;
    // The formats a gated rig's files open with, on the disk thread only.
    juce::AudioFormatManager formats;
    Voices voices;
    std::vector<float> left, right;
    Gate* gate = nullptr;
};
} // namespace qn::test
