#include "engine/shared/ClickWave.h"

#include <algorithm>
#include <cmath>

namespace qn
{
std::vector<float> makeClickWave (double rate)
{
    const auto frames = std::max (8, (int) (0.002 * rate));
    const auto centre = frames / 2;
    const auto r = (float) rate;
    std::vector<float> wave ((size_t) frames);
    // Single precision throughout, so that every build computes the same click.
    for (int j = 0; j < frames; ++j)
    {
        const auto window = 0.5f - 0.5f * std::cos (6.2831855f * (float) j / (float) (frames - 1));
        const auto tone = std::sin (25132.742f * (float) (j - centre) / r + 1.5707964f);
        wave[(size_t) j] = 0.5f * window * tone;
    }
    return wave;
}
} // namespace qn
