#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// A pad's time as m:ss, rounded up to whole seconds: its length, or what is left while it plays.
juce::String timeLabel (double seconds, bool playing, float progress);
} // namespace qn
