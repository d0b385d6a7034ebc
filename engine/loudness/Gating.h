#pragma once

#include <optional>

namespace qn
{
// The integrated loudness (EBU R128) of a file from its K-weighted energy in 100 ms steps:
// blocks of four steps, one starting at every step, are gated at -70 LUFS and then at 10 LU
// below the mean of the blocks that passed; the loudness is that of the mean of those left.
// None when no block passes (silence, or shorter than one 400 ms block). Any thread.
std::optional<double> gatedLoudness (const double* stepEnergies, int steps, int stepFrames);
} // namespace qn
