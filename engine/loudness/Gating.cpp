/*
 * Reduces step energies to one loudness figure by averaging overlapping blocks twice: first those
 * past a fixed gate, then those also past a gate set from the first average.
 */
#include "engine/loudness/Gating.h"

#include <cmath>

namespace qn
{
namespace
{
// Energy and loudness differ by the K-weighting's gain at 1 kHz.
constexpr double loudnessOffset = -0.691;

double energyOf (double lufs) { return std::pow (10.0, (lufs - loudnessOffset) / 10.0); }
} // namespace

std::optional<double> gatedLoudness (const double* stepEnergies, int steps, int stepFrames)
{
    constexpr int stepsPerBlock = 4;
    // Ten steps make seven overlapping blocks; three or fewer make none.
    const auto blocks = steps - stepsPerBlock + 1;
    if (blocks <= 0 || stepFrames <= 0)
        return std::nullopt;
    const auto blockEnergy = [stepEnergies, stepFrames] (int block)
    {
        const auto* e = stepEnergies + block;
        return (e[0] + e[1] + e[2] + e[3]) / (stepsPerBlock * (double) stepFrames);
    };

    // Both gates keep a block that stands exactly at them.
    const auto absoluteGate = energyOf (-70.0);
    const auto meanAtOrAbove = [&] (double gate, double& mean)
    {
        double sum = 0.0;
        long count = 0;
        for (int b = 0; b < blocks; ++b)
            if (const auto z = blockEnergy (b); z >= gate && z >= absoluteGate)
            {
                sum += z;
                ++count;
            }
        mean = count > 0 ? sum / (double) count : 0.0;
        return count > 0;
    };

    double ungated = 0.0;
    if (! meanAtOrAbove (absoluteGate, ungated))
        return std::nullopt;
    double gated = 0.0;
    // A tenth of the energy is 10 LU down: a mean of -20 LUFS gates at -30. From -65 it would fall
    // to -75, where the absolute gate still decides. The loudest block is never below the mean, so
    // one passes and the logarithm gets a positive value.
    meanAtOrAbove (ungated * 0.1, gated);
    return 10.0 * std::log10 (gated) + loudnessOffset;
}
} // namespace qn
