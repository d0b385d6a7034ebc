#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace qn::test
{
// Runs the ffmpeg command quietly with these arguments; false when it fails.
bool ffmpeg (const juce::StringArray& arguments);

// ffmpeg's own EBU R128 meter (its "ebur128" filter, true peak on) over the whole file: the
// integrated loudness and the true peak, as its summary prints them (to 0.1). The file's
// channels are taken as a stereo pair, after `filters` (ffmpeg's filter syntax, ending in a
// comma) where given; none when ffmpeg fails.
struct R128Summary
{
    double lufs = 0.0;
    double truePeakDb = 0.0;
};
std::optional<R128Summary> ffmpegLoudness (const juce::File& file, const juce::String& filters = {});
} // namespace qn::test
