#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

#include "engine/Realtime.h"
#include "engine/StereoOut.h"

namespace qn
{
struct OutputControls
{
    float mainDb = 0.0f;
    bool mainMuted = false;
    float speakerDb = 0.0f;
    bool speakerMuted = false;
    // "delay" + "fine": how much later Main plays the mix than Speaker.
    double delayMs = 0.0;
};

// Writes the mix to Speaker directly and to Main through the delay line, each through a
// 30 ms level ramp. Message thread, with the audio stopped: prepare. Audio thread: write.
class DelayedOutputs
{
public:
    // The ramps start at the given levels already, without the mutes.
    void prepare (double rate, float mainDb, float speakerDb);
    // False until prepare: a host that skips it gets silence, not writes past the line.
    bool isPrepared() const noexcept { return delayLeft.size() >= (size_t) delayLength; }

    void write (const float* mixLeft, const float* mixRight, StereoOut main, StereoOut speaker, int numFrames,
                const OutputControls& controls) noexcept QN_NONBLOCKING;

private:
    void writeAtFixedGains (StereoOut main, StereoOut speaker, const float* mixLeft, const float* mixRight,
                            int numFrames, int32_t delayFrames) noexcept QN_NONBLOCKING;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mainGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> speakerGain { 0.0f };
    std::vector<float> delayLeft;
    std::vector<float> delayRight;
    int32_t delayWrite = 0;
    int32_t delayLength = 1;
    double sampleRate = 48000.0;
};
} // namespace qn
