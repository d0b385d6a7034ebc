#include "engine/playback/PadNotes.h"

namespace qn
{
bool playFromMidi (const juce::MidiBuffer& midi, MidiBindings& bindings, Voices& voices, Pages& pages) noexcept
    QN_NONBLOCKING
{
    bool measure = false;
    // Raw bytes rather than MidiMessage objects: a long SysEx would make one allocate.
    for (const auto event : midi)
    {
        const auto control = MidiControl::pressedBy (event.data, event.numBytes);
        if (! control.has_value() || bindings.hear (*control))
            continue;
        auto target = bindings.targetOf (*control);
        if (target < 0 && control->kind == MidiControl::Kind::note)
        {
            const auto pad = control->number - firstPadNote;
            target = pad >= 0 && pad < padsPerPage ? pad : -1;
        }
        if (target >= 0 && target < padsPerPage)
            voices.fire (pages.firstPad() + target);
        else if (target == midiTarget::nextPage || target == midiTarget::previousPage)
            pages.step (target == midiTarget::nextPage ? 1 : -1);
        else if (target >= midiTarget::firstPage && target < midiTarget::count)
            pages.select (target - midiTarget::firstPage);
        else if (target == midiTarget::stopAll)
            voices.requestStopAll();
        else if (target == midiTarget::fadeAll)
            voices.requestFadeAll();
        else if (target == midiTarget::measure)
            measure = true;
    }
    return measure;
}
} // namespace qn
