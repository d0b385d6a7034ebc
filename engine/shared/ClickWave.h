#pragma once

#include <vector>

namespace qn
{
// The measurement click: a 2 ms, 4 kHz cosine burst under a Hann window, peak 0.5,
// centred on frame floor(W / 2) of its W = max(8, 0.002 x rate) frames.
std::vector<float> makeClickWave (double rate);
} // namespace qn
