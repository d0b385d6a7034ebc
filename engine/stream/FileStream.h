#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/stream/StreamReader.h"

namespace qn
{
// Any thread but the audio thread: a reader of the source's file itself, decoding it and, for a
// source at another rate than its file's, converting it with the converter a whole file loads
// through (libsoxr, very high quality), so that the frames are those of the whole file
// converted at once. `formats` is only used while opening.
std::unique_ptr<StreamReader> openFileStream (juce::AudioFormatManager& formats, const StreamSource& source,
                                              int64_t fromFrame);
// The same through a reader of the source's file opened already (null: none could be).
std::unique_ptr<StreamReader> openFileStream (std::unique_ptr<juce::AudioFormatReader> reader, const StreamSource& source,
                                              int64_t fromFrame);
} // namespace qn
