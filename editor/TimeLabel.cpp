#include "editor/TimeLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qn
{
juce::String timeLabel (double seconds, bool playing, float progress)
{
    auto s = playing ? seconds * (1.0 - (double) progress) : seconds;
    // A huge or broken length must not overflow the conversion.
    s = std::isfinite (s) ? std::clamp (std::ceil (s), 0.0, 1.0e9) : 0.0;
    const auto t = (int64_t) s;
    return juce::String (t / 60) + ":" + juce::String (t % 60).paddedLeft ('0', 2);
}
} // namespace qn
