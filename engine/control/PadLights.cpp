#include "engine/control/PadLights.h"

namespace qn
{
namespace
{
void addNote (juce::MidiBuffer& out, int channel, int note, int velocity) noexcept QN_NONBLOCKING
{
    // A note-off for 0: some controllers take a note-on at 0 for a key pressed lightly.
    const uint8_t bytes[3] = { (uint8_t) ((velocity > 0 ? 0x90 : 0x80) | channel), (uint8_t) note, (uint8_t) velocity };
    out.addEvent (bytes, 3, 0);
}
} // namespace

void PadLights::reset() noexcept
{
    for (auto& s : shown)
        s.state = -1;
}

void PadLights::send (const PadBank& pads, const Voices& voices, const MidiBindings& bindings, int firstPad,
                      juce::MidiBuffer& out) noexcept QN_NONBLOCKING
{
    // Written into the host's buffer, which must have room for them: growing it would allocate
    // here. The plug-in clients give every block room (VST3 2 KiB, LV2 8 KiB), and so does the
    // app (AppProcessor).
    for (int place = 0; place < padsPerPage; ++place)
    {
        const auto pad = firstPad + place;
        int state = 0;
        switch (pads.holds (pad))
        {
            case PadBank::Holds::nothing: state = 0; break;
            case PadBank::Holds::file: state = voices.isPlaying (pad) ? playing : loaded; break;
            case PadBank::Holds::missingFile: state = missing; break;
        }
        const auto learnt = bindings.noteOf (place);
        const auto channel = learnt.has_value() ? learnt->channel : 0;
        const auto note = learnt.has_value() ? learnt->number : firstPadNote + place;

        auto& s = shown[(size_t) place];
        if (s.state >= 0 && (s.channel != channel || s.note != note))
        {
            // The old note goes dark first, and the new one lights at the next block: one
            // message per pad and block.
            if (s.state > 0)
            {
                addNote (out, s.channel, s.note, 0);
                s.state = 0;
                continue;
            }
            s.state = -1;
        }
        if (s.state == state)
            continue;
        addNote (out, channel, note, state);
        s = { state, channel, note };
    }
}
} // namespace qn
