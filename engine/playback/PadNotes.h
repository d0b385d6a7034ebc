#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Realtime.h"
#include "engine/control/MidiBindings.h"
#include "engine/playback/Voices.h"
#include "engine/pads/Pages.h"

namespace qn
{
// audio thread: a learnt control does what it is bound to, and otherwise every note-on from 36
// (the page's pad 1) to 51 (its pad 16) triggers its pad of the page shown, whatever its
// velocity above 0; a control that turns the page turns it for the notes after it. While a
// target is learning, the first control pressed is taken for it and does nothing else. True
// when a control asked for MEASURE.
bool playFromMidi (const juce::MidiBuffer& midi, MidiBindings& bindings, Voices& voices, Pages& pages) noexcept
    QN_NONBLOCKING;
} // namespace qn
