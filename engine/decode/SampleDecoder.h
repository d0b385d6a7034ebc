#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>

namespace qn
{
// What a file may claim and still be read.
constexpr double minSampleRate = 1.0;
constexpr double maxSampleRate = 4'000'000.0;
constexpr unsigned maxChannels = 64;

// Files at least this long are decoded in two halves at once (about 22 s at 48 kHz).
constexpr int defaultSplitFrames = 1 << 20;

// A reader whose container may state more frames than its stream holds (a last packet's
// padding): once it has decoded to the end of the sound, it knows how many there were.
struct KnowsItsEnd
{
    virtual ~KnowsItsEnd() = default;
    // The frames of sound, once decoding has reached the end of the stream.
    virtual std::optional<juce::int64> framesToTheEnd() const = 0;
};

// Told how far decoding has come (0 to 1) after each block, from whichever thread decoded
// that block, so it must be cheap and thread-safe. Answering false stops the decoding, which
// then fails.
using DecodeProgress = std::function<bool (double fraction)>;

// Message thread (or the host's state thread, or a loader thread); never the audio thread.
// Decodes a whole file into two float channels at the file's own rate (a mono file on both,
// more than two channels in a known layout folded to two, otherwise the first two), followed by two
// zero frames so that playback can interpolate past the last frame without a test.
// Returns false and leaves `out` untouched when no registered format reads the file, the
// file is empty, its header is implausible (rate, channels), the memory cannot be had, the
// reader throws, or `progress` asked to stop. A long file's second half is read by an idle
// worker of the process's decode pool where there is one.
// The length comes from what the file can actually hold, never from its header alone.
bool decodeWholeFile (juce::AudioFormatManager& formats, const juce::File& file,
                      juce::AudioBuffer<float>& out, double& sampleRate, const DecodeProgress& progress = {},
                      int splitAtFrames = defaultSplitFrames);
// The same through a reader of the file opened already (null: none could be); `formats` opens
// the second half's.
bool decodeWholeFile (juce::AudioFormatManager& formats, const juce::File& file, std::unique_ptr<juce::AudioFormatReader> reader,
                      juce::AudioBuffer<float>& out, double& sampleRate, const DecodeProgress& progress = {},
                      int splitAtFrames = defaultSplitFrames);
} // namespace qn
