#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/Realtime.h"

namespace qn
{
// Pad 1's fixed note; pads 2 to 16 follow it, up to 51.
inline constexpr int firstPadNote = 36;

// What a learnt MIDI message does: fire a pad of the page shown (0 to 15), one of the global
// actions, or turn the page (the next, the previous, or page 1 to 8).
namespace midiTarget
{
inline constexpr int stopAll = 16;
inline constexpr int fadeAll = 17;
inline constexpr int measure = 18;
inline constexpr int nextPage = 19;
inline constexpr int previousPage = 20;
inline constexpr int firstPage = 21;
inline constexpr int pages = 8;
inline constexpr int count = firstPage + pages;
} // namespace midiTarget

// A message that can be learnt: a note-on (velocity above 0), a controller at 64 or more, or a
// program change, on one of the 16 channels (0 to 15).
struct MidiControl
{
    enum class Kind : uint8_t { note, controller, program };
    Kind kind = Kind::note;
    int channel = 0;
    int number = 0;

    bool operator== (const MidiControl& o) const { return kind == o.kind && channel == o.channel && number == o.number; }

    // The control a raw message presses, if any: a note-off, a controller below 64 and
    // everything else press none.
    static std::optional<MidiControl> pressedBy (const uint8_t* bytes, int size) noexcept QN_NONBLOCKING;
    // As the window names it: "Note 60 · ch 1", "CC 20 · ch 2", "Program 5 · ch 16".
    juce::String describe() const;
};

// The learnt bindings, one control per target and one target per control, and the learning
// of a new one. Message thread (or the host's state thread, which may meet it there: they
// take a lock the audio thread never does): learn, settleLearnt, bind, forget, boundTo, the
// text kept with the session. Audio thread: targetOf and hear. A binding changed meanwhile
// reaches the audio thread at its next message, never half made.
class MidiBindings
{
public:
    MidiBindings();

    // Audio thread: the target bound to `control`, or -1.
    int targetOf (const MidiControl& control) const noexcept QN_NONBLOCKING;
    // Audio thread: the note `target` learnt, if it learnt a note.
    std::optional<MidiControl> noteOf (int target) const noexcept QN_NONBLOCKING;
    // Audio thread: while a target waits to learn, the first control pressed is bound to it
    // (at the window's next look) and does nothing else; true when it was taken so.
    bool hear (const MidiControl& control) noexcept QN_NONBLOCKING;

    // Message thread: `target` (or -1 for none) waits for the next control pressed.
    void learn (int target);
    int learning() const { return armed.load(); }
    // Binds what the audio thread heard for the waiting target, if it heard anything; true
    // when a binding changed. The window calls it on each tick.
    bool settleLearnt();
    void bind (int target, const MidiControl& control);
    void forget (int target);
    std::optional<MidiControl> boundTo (int target) const;

    // The bindings as text for the session ("pad5=note:1:60 stopall=cc:1:20"; channels from 1),
    // and back: a part that does not read as a binding is skipped.
    juce::String toText() const;
    void setFromText (const juce::String& text);

private:
    static int slotOf (const MidiControl& control) noexcept;
    void unbind (int target);

    static constexpr int slots = 3 * 16 * 128;
    // Each control's target + 1 (0 for none), which the audio thread reads.
    std::array<std::atomic<int8_t>, slots> targets;
    // Each target's learnt note as channel * 128 + note + 1 (0 for none), which the audio
    // thread reads.
    std::array<std::atomic<int16_t>, midiTarget::count> notes;
    juce::CriticalSection lock;
    std::array<std::optional<MidiControl>, midiTarget::count> controls;
    std::atomic<int> armed { -1 };
    // The slot of the control heard for the waiting target, + 1 (0 for none yet).
    std::atomic<int> heard { 0 };
};
} // namespace qn
