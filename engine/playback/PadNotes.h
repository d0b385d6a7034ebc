#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Realtime.h"
#include "engine/control/MidiBindings.h"
#include "engine/playback/Voices.h"

namespace qn
{
// audio thread: a learnt control does what it is bound to, and otherwise every note-on from 36
// (pad 1) to 51 (pad 16) triggers its pad, whatever its velocity above 0. While a target is
// learning, the first control pressed is taken for it and does nothing else. True when a
// control asked for MEASURE.
bool playFromMidi (const juce::MidiBuffer& midi, MidiBindings& bindings, Voices& voices) noexcept QN_NONBLOCKING;
} // namespace qn
