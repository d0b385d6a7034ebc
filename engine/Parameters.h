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
// The 75 parameters: gain, keep, loop and notrig of each of page 1's pads, then the eleven
// global ones. New ones come last: hosts and stored sessions know the others by their places too.
constexpr int numParameters = hostedPads * 4 + 11;
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout();

// The levels and switches of the pads past page 1, which are not the host's parameters: kept
// as the raw values the voices read, as a parameter's are. Set on the message thread; read on
// any thread.
class UnhostedPads
{
public:
    static bool holds (int pad) noexcept { return pad >= hostedPads && pad < numPads; }
    void set (int pad, const PadControls& next) noexcept;
    const std::atomic<float>* value (int pad, int field) const noexcept { return &values[index (pad, field)]; }

private:
    static size_t index (int pad, int field) noexcept { return (size_t) ((pad - hostedPads) * 4 + field); }
    std::array<std::atomic<float>, (numPads - hostedPads) * 4> values {};
};

// The parameters' current values as the parts take them. Built on the message thread; its
// readers may run on any thread, the audio thread among them.
class ParameterValues
{
public:
    ParameterValues (juce::AudioProcessorValueTreeState& state, const UnhostedPads& unhosted);

    ParameterValues (const ParameterValues&) = delete;
    ParameterValues& operator= (const ParameterValues&) = delete;

    const VoiceControls& voices() const noexcept { return voiceControls; }
    OutputControls outputs() const noexcept QN_NONBLOCKING;
    // Any pad's, on any page.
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
