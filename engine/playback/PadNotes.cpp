#include "engine/playback/PadNotes.h"

namespace qn
{
namespace
{
constexpr int firstPadNote = 36;
}

void triggerPadsFromNotes (const juce::MidiBuffer& midi, Voices& voices) noexcept QN_NONBLOCKING
{
    // Raw bytes rather than MidiMessage objects: a long SysEx would make one allocate.
    for (const auto event : midi)
    {
        const auto* bytes = event.data;
        if (event.numBytes < 3 || (bytes[0] & 0xf0) != 0x90 || bytes[2] == 0)
            continue;
        const auto pad = (int) bytes[1] - firstPadNote;
        if (pad >= 0 && pad < numPads)
            voices.trigger (pad);
    }
}
} // namespace qn
