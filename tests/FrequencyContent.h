#pragma once

#include <cstddef>
#include <vector>

namespace qn::test
{
// The magnitudes of the frequencies, in dB, of the first n samples (n a power of two) under a seven-term
// Blackman-Harris window, whose side lobes lie below -180 dB: what the window itself leaks stays
// far under any image or alias worth finding. Bin i is i * rate / n Hz.
std::vector<double> magnitudesDb (const float* samples, size_t n);

// How far (dB, negative) the strongest component more than ten bins away from a tone lies below
// the tone's peak, and at which bin.
struct OtherComponents
{
    double belowTone;
    size_t bin;
};
OtherComponents strongestBesides (const std::vector<double>& db, size_t toneBin);
} // namespace qn::test
