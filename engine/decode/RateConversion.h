#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/decode/SampleDecoder.h"

namespace qn
{
// Converts a pad's decoded sound once, before it plays, so that voices read it at the host's
// rate and never interpolate: linear interpolation while playing leaves images of a 44.1 kHz
// file's highs only 7 to 21 dB down at 48 kHz, where this keeps every image and alias more
// than 120 dB down and the band to 20 kHz flat.
//
// Any thread but the audio thread. `in` holds `frames` frames of two channels (the two spare
// zero frames after them are not read); `out` receives the converted sound, as long as the same
// time at `toRate`, followed by two zero frames, as a decoded sample is. False, with `out`
// untouched, when the rates are implausible, the memory cannot be had, or `progress` asked to
// stop. The converted sound starts at the same instant as the original: no filter delay.
bool convertRate (const juce::AudioBuffer<float>& in, int frames, double fromRate, double toRate,
                  juce::AudioBuffer<float>& out, const DecodeProgress& progress = {});

// Whether a file at `fromRate` is converted to `toRate`: only between the rates audio files
// and devices have (8 kHz to 768 kHz). A rate outside them is a broken or hostile header (a
// 1 Hz file would convert to 48,000 frames a frame, taking minutes and gigabytes): such a file
// plays as it is, interpolated.
bool worthConverting (double fromRate, double toRate) noexcept;

// Frames the same time takes at another rate, as convertRate makes it.
int convertedFrames (int frames, double fromRate, double toRate) noexcept;
} // namespace qn
