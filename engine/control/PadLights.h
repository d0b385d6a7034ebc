#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

#include "engine/Realtime.h"
#include "engine/control/MidiBindings.h"
#include "engine/pads/PadBank.h"
#include "engine/playback/Voices.h"

namespace qn
{
// The states of the page shown's pads sent to a MIDI controller with lit pads: for each of its
// sixteen places, on a change only (a page turned changes them), a
// note-on of its note whose velocity is its state (1 loaded, 64 missing, 127 playing), or a
// note-off when it is empty. The note is the one the pad learnt, on that note's channel, or
// else its fixed note (36 to 51) on channel 1. Audio thread, but reset, which the host calls
// with the audio stopped.
class PadLights
{
public:
    static constexpr int loaded = 1;
    static constexpr int missing = 64;
    static constexpr int playing = 127;

    // Sends every pad's state again at the next block (a new device, a host that started).
    void reset() noexcept;

    // Adds to `out`, at its first frame, at most one message for each pad whose state or note
    // changed; a pad whose note changed has its old note turned off first, and the new one
    // lit at the next block. `out` must have room for 16 messages (some 150 bytes): growing it
    // would allocate.
    void send (const PadBank& pads, const Voices& voices, const MidiBindings& bindings, int firstPad,
               juce::MidiBuffer& out) noexcept QN_NONBLOCKING;

private:
    struct Shown
    {
        int state = -1;   // -1: nothing sent yet
        int channel = 0;  // 0 to 15
        int note = 0;
    };
    std::array<Shown, padsPerPage> shown;
};
} // namespace qn
