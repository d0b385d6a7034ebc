#pragma once

#include <cstdint>

namespace qn::hostCycle
{
// The host's count of the first frame of the cycle this audio thread is in, where the app's
// own device keeps one (JACK's frame time); negative elsewhere. The device sets it on its
// audio thread just before it calls the app back, and the app reads it there.
inline thread_local int64_t frame = -1;

// Where the app's MIDI output goes on this cycle, where the app's own device has a port for it
// (JACK's "MIDI out"); empty elsewhere. Set like `frame`; `write` never blocks or allocates.
struct MidiSink
{
    void* port = nullptr;
    void (*write) (void* port, const uint8_t* bytes, int size) = nullptr;
};
inline thread_local MidiSink midiOut;
} // namespace qn::hostCycle
