#include "engine/decode/RateConversion.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace qn
{
namespace
{
// Frames handed to the converter at a time: progress is told, and a stop heard, this often.
constexpr int chunkFrames = 1 << 16;

struct SoxrDeleter
{
    void operator() (soxr_t s) const noexcept { soxr_delete (s); }
};

bool plausible (double rate) noexcept
{
    return std::isfinite (rate) && rate >= minSampleRate && rate <= maxSampleRate;
}
} // namespace

int convertedFrames (int frames, double fromRate, double toRate) noexcept
{
    const auto converted = std::llround ((double) frames * toRate / fromRate);
    return (int) std::min<long long> (converted, (long long) std::numeric_limits<int>::max() - 2);
}

bool convertRate (const juce::AudioBuffer<float>& in, int frames, double fromRate, double toRate,
                  juce::AudioBuffer<float>& out, const DecodeProgress& progress)
{
    if (! plausible (fromRate) || ! plausible (toRate) || frames < 0 || in.getNumChannels() < 2
        || in.getNumSamples() < frames)
        return false;
    const auto total = convertedFrames (frames, fromRate, toRate);

    // Very high quality (28-bit): images and aliases below -150 dB, flat to 91 % of the lower
    // Nyquist frequency (20.1 kHz at 44.1 kHz) within 0.01 dB; one thread, as the loads
    // already run side by side.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    const std::unique_ptr<soxr, SoxrDeleter> converter (soxr_create (fromRate, toRate, 2, &error, &io, &quality, &runtime));
    if (converter == nullptr || error != nullptr)
        return false;

    juce::AudioBuffer<float> converted;
    try
    {
        converted.setSize (2, total + 2);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    int taken = 0;
    int made = 0;
    // The input's end is told by an empty input; the converter then gives what it still holds.
    for (bool ended = false; made < total;)
    {
        const auto give = ended ? 0 : std::min (chunkFrames, frames - taken);
        const float* const from[] = { in.getReadPointer (0, 0) + taken, in.getReadPointer (1, 0) + taken };
        float* to[] = { converted.getWritePointer (0, made), converted.getWritePointer (1, made) };
        size_t used = 0;
        size_t given = 0;
        error = soxr_process (converter.get(), give > 0 ? from : nullptr, (size_t) give, &used, to,
                              (size_t) (total - made), &given);
        if (error != nullptr)
            return false;
        taken += (int) used;
        made += (int) given;
        if (taken >= frames)
        {
            if (ended && given == 0)
                break;
            ended = true;
        }
        if (progress && ! progress ((double) made / std::max (total, 1)))
            return false;
    }
    // Whatever the converter did not give (it gives all but rounding) is silence.
    for (int c = 0; c < 2; ++c)
        converted.clear (c, made, total + 2 - made);
    out = std::move (converted);
    return true;
}
} // namespace qn
