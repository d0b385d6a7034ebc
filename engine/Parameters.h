#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

#include "engine/ParameterIds.h"
#include "engine/Realtime.h"
#include "engine/pads/Sample.h"
#include "engine/playback/DelayedOutputs.h"
#include "engine/playback/Voices.h"

namespace qn
{
// The 75 parameters: per pad gain, keep, loop and notrig, then the eleven global ones. New ones
// come last: hosts and stored sessions know the others by their places too.
constexpr int numParameters = numPads * 4 + 11;
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout();

// The parameters' current values as the parts take them. Built on the message thread; its
// readers may run on any thread, the audio thread among them.
class ParameterValues
{
public:
    explicit ParameterValues (juce::AudioProcessorValueTreeState& state);

    ParameterValues (const ParameterValues&) = delete;
    ParameterValues& operator= (const ParameterValues&) = delete;

    const VoiceControls& voices() const noexcept { return voiceControls; }
    OutputControls outputs() const noexcept QN_NONBLOCKING;
    PadControls pad (int pad) const noexcept QN_NONBLOCKING;
    bool duck() const noexcept QN_NONBLOCKING;
    // The automixer group, 0 (A) to 3 (D).
    int group() const noexcept QN_NONBLOCKING;
    float delayMs() const noexcept QN_NONBLOCKING;
    float speakerDb() const noexcept QN_NONBLOCKING;
    float mainDb() const noexcept QN_NONBLOCKING;

private:
    const VoiceControls voiceControls;
    std::atomic<float>* out;
    std::atomic<float>* outMute;
    std::atomic<float>* spk;
    std::atomic<float>* spkMute;
    std::atomic<float>* delay;
    std::atomic<float>* fine;
    std::atomic<float>* duckOn;
    std::atomic<float>* groupIndex;
};
} // namespace qn
