#pragma once

#include <cmath>

namespace qn
{
// A pad's level in dB as a linear gain; -100 dB and below is silence.
inline float padGain (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}

// An output's level in dB as a linear gain; -59.9 dB and below, or muted, is silence.
inline float outputGain (float dB, bool muted) noexcept
{
    if (muted || dB <= -59.9f || ! (dB > -100.0f))
        return 0.0f;
    return std::pow (10.0f, dB / 20.0f);
}

inline bool isOn (float rawValue) noexcept
{
    return rawValue > 0.5f;
}
} // namespace qn
