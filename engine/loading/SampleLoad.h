#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

#include "engine/decode/SampleDecoder.h"
#include "engine/loudness/LoudnessMeter.h"
#include "engine/pads/Sample.h"

namespace qn
{
// A file's way to a pad: decoded, stamped with the file as it was read, then given its
// loudness. Any thread but the audio thread.

// Whether a file of that many frames at its rate plays from disk.
bool playsFromDisk (double fileRate, int64_t fileFrames) noexcept;

// The decoded sample (a long file's head and its stream), its loudness still to come, converted to `rate` where that is given and
// the file's own is another (at its own rate still when it cannot be converted); null when
// the file cannot be decoded or `progress` stopped it. Its print counts the file's own frames,
// whatever the rate it was converted to.
std::shared_ptr<Sample> decodeSample (juce::AudioFormatManager& formats, const juce::File& file,
                                      const DecodeProgress& progress = {}, double rate = 0.0);

// The same sound at another rate: stamp, print and loudness (where measured) carried over;
// null when it cannot be converted or `progress` stopped it.
std::shared_ptr<Sample> convertedSample (const Sample& sample, double rate, const DecodeProgress& progress = {});

// True when the stored measurement was made of this very file (same size and modification time).
bool fitsSample (const std::optional<StoredLoudness>& stored, const Sample& sample);

// Gives the sample its waveform's outline: from its frames in memory, or a long file's read
// from disk at the file's own rate, a stretch at a time (a pass of its own, made after the pad
// is ready, so that a session's long files play at once). False when `progress` stopped it or
// the file cannot be read now: the sample then has none.
bool settleOutline (Sample& sample, const MeasureProgress& progress = {});
bool outlineStream (const StreamSource& stream, SampleOutline& outline, const MeasureProgress& progress = {});

// Gives the sample its loudness: the stored one where it was measured of this very file (same
// size and modification time), otherwise measured here. A measurement that fails for want of
// memory leaves the pad at 0 dB, as one that cannot be measured. False when `progress` stopped it.
bool settleLoudness (Sample& sample, const std::optional<StoredLoudness>& stored, const MeasureProgress& progress = {});
} // namespace qn
