#pragma once

#include <juce_core/juce_core.h>

namespace qn::test
{
// Runs the ffmpeg command quietly with these arguments; false when it fails.
bool ffmpeg (const juce::StringArray& arguments);
} // namespace qn::test
