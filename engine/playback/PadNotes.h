#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Realtime.h"
#include "engine/playback/Voices.h"

namespace qn
{
// audio thread: every note-on from 36 (pad 1) to 51 (pad 16) triggers its pad.
void triggerPadsFromNotes (const juce::MidiBuffer& midi, Voices& voices) noexcept QN_NONBLOCKING;
} // namespace qn
