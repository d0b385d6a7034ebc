#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "engine/loudness/Loudness.h"
#include "engine/stream/StreamReader.h"

namespace qn
{
// Opens the stream for reading from a frame on; null when it cannot be read.
using OpenStreamAt = std::function<std::unique_ptr<StreamReader> (int64_t fromFrame)>;

// Long streams are measured in two halves at once, the second by an idle worker of the decode
// pool where there is one (about 22 s at 48 kHz).
constexpr int64_t streamMeasureSplitFrames = 1 << 20;

// Any thread but the audio thread and, for a long stream, the message thread: the loudness and
// true peak of a stream of `frames` frames at `sampleRate`, measured a stretch at a time (a
// long file's whole sound is never held), as the meter measures a sound in memory. None when
// `keepGoing` (told from either half's thread) said stop, a reader failed, or the memory could
// not be had.
std::optional<LoudnessFigures> measureStreamLoudness (const OpenStreamAt& open, int64_t frames, double sampleRate,
                                                      const std::function<bool (double fraction)>& keepGoing = {},
                                                      int64_t splitAtFrames = streamMeasureSplitFrames);
} // namespace qn
