#pragma once

#include "engine/pads/PadBank.h"
#include "engine/playback/Voices.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace qn::test
{
// The voices of one processor without the processor: a pad bank, the voices and the
// parameters they read, at a rate and block size, driven block by block from the test's
// thread (as the audio thread). Outputs are the voices' mix, kept whole.
struct StreamRig
{
    explicit StreamRig (double rate = 48000.0, int blockSize = 512, StreamOpener open = {});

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
    Voices voices;
    std::vector<float> left, right;
};
} // namespace qn::test
