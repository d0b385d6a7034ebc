#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qn
{
// Message thread, once per processor.
// The formats pads decode, in the order that decides which format gets a file first: WAV
// (the default), AIFF, FLAC, Ogg Vorbis, the platform's decoders (Core Audio on macOS, FFmpeg
// on Linux, which also takes the files the readers before it refuse, Media Foundation on
// Windows), then MP3.
void registerAudioFormats (juce::AudioFormatManager& formats);
} // namespace qn
