#include "engine/pads/Outline.h"

#include <algorithm>
#include <cmath>

namespace qn
{
void OutlineBuilder::add (const float* left, const float* right, int frames) noexcept
{
    for (int k = 0; k < frames; ++k, ++at)
    {
        const auto column = (size_t) std::min<int64_t> (Outline::columns - 1, at * Outline::columns / total);
        auto& peak = made.peaks[column];
        // A sample that is not a number draws as silence rather than as a spike off the scale.
        const auto m = std::max (std::abs (left[k]), std::abs (right[k]));
        if (m > peak && std::isfinite (m))
            peak = m;
    }
}
} // namespace qn
