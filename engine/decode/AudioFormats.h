#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qn
{
// Message thread, once per processor.
// The formats pads decode, in the order that decides which format gets a file first: WAV
// (the default), AIFF, FLAC, Ogg Vorbis, the platform's own decoders where the framework
// has them, then MP3.
void registerAudioFormats (juce::AudioFormatManager& formats);
} // namespace qn
