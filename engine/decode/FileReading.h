#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/decode/ChannelFold.h"

namespace qn
{
// Reading an audio file's frames as a pad plays them. Any thread but the audio thread.

// A reader for the file, or null when it is not a plain file, no registered format reads it,
// or its header is implausible: a rate outside 1 Hz to 4 MHz (played back, it would stall the
// voice or step it past its end), more than 64 channels (some readers never finish stepping
// through frames that wide), or a length its bytes could not hold.
std::unique_ptr<juce::AudioFormatReader> openAudioFile (juce::AudioFormatManager& formats, const juce::File& file);

// The frames a file may hold: its header's claim, bounded by what its bytes could pack (a tiny
// file claiming hours gets no more than its bytes could fill).
int64_t framesInFile (const juce::AudioFormatReader& reader, int64_t fileBytes);

// Whether the reader seeks to the exact frame and decodes from there the same samples as from
// the start (checked by the tests, bit for bit). A platform decoder added later is not assumed to.
bool seeksExactly (const juce::AudioFormatReader& reader);

// Reads a file's frames as two channels: its first two (a mono file on both), or all of them
// folded to two when it has more in a known layout. A block that fails to decode reads as
// silence. One per reader and thread.
class StereoFrames
{
public:
    explicit StereoFrames (juce::AudioFormatReader& reader);

    // Frames [start, start + count) of the file into the two channels; throws what the reader
    // or the memory throws.
    void read (int64_t start, int count, float* left, float* right);

private:
    juce::AudioFormatReader& reader;
    std::optional<StereoFold> fold;
    juce::AudioBuffer<float> all;
};
} // namespace qn
