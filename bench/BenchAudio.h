#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qn::bench
{
// Writes `audio` as a 16-bit WAV file at `rate`, replacing the file; false when it cannot.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);
} // namespace qn::bench
