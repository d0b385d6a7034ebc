#pragma once

#include <functional>
#include <optional>

#include "engine/loudness/Loudness.h"
#include "engine/stream/StreamReader.h"

namespace qn
{
// Any thread but the audio thread: the loudness and true peak of a stream of `frames` frames
// at `sampleRate` read from its start, measured a stretch at a time (a long file's whole sound
// is never held), as the meter measures a sound in memory. None when `keepGoing` said stop,
// the reader failed, or the memory could not be had.
std::optional<LoudnessFigures> measureStreamLoudness (StreamReader& reader, int64_t frames, double sampleRate,
                                                      const std::function<bool (double fraction)>& keepGoing = {});
} // namespace qn
