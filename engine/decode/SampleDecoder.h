#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qn
{
// Files are cut to their first 20 minutes.
constexpr double maxSampleSeconds = 1200.0;

// What a file may claim and still be read.
constexpr double minSampleRate = 1.0;
constexpr double maxSampleRate = 4'000'000.0;
constexpr unsigned maxChannels = 64;

// Files at least this long are decoded on two threads (about 22 s at 48 kHz).
constexpr int defaultSplitFrames = 1 << 20;

// Message thread (or the host's state thread, or a loader thread); never the audio thread.
// Decodes a whole file into two float channels at the file's own rate, followed by two
// zero frames so that playback can interpolate past the last frame without a test.
// Returns false and leaves `out` untouched when no registered format reads the file, the
// file is empty, its header is implausible (rate, channels), or the memory cannot be had.
// The length comes from what the file can actually hold, never from its header alone.
bool decodeWholeFile (juce::AudioFormatManager& formats, const juce::File& file,
                      juce::AudioBuffer<float>& out, double& sampleRate, int splitAtFrames = defaultSplitFrames);
} // namespace qn
