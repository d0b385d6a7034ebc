#include "engine/decode/RateConversion.h"

#include <soxr.h>

#include "engine/decode/HugePages.h"
#include "engine/loading/DecodePool.h"
#include "engine/loading/SharedProgress.h"

#include <algorithm>
#include <array>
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
// One channel through a converter of its own: the frames it made, or -1 when it failed or was
// stopped.
int convertChannel (const float* in, int frames, float* out, int total, double fromRate, double toRate,
                    soxr_quality_spec_t quality, SharedProgress& progress)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    const std::unique_ptr<soxr, SoxrDeleter> converter (soxr_create (fromRate, toRate, 1, &error, &io, &quality, &runtime));
    if (converter == nullptr || error != nullptr)
        return -1;
    int taken = 0;
    int made = 0;
    // The input's end is told by an empty input; the converter then gives what it still holds.
    for (bool ended = false; made < total;)
    {
        const auto give = ended ? 0 : std::min (chunkFrames, frames - taken);
        size_t used = 0;
        size_t given = 0;
        error = soxr_process (converter.get(), give > 0 ? in + taken : nullptr, (size_t) give, &used, out + made,
                              (size_t) (total - made), &given);
        if (error != nullptr)
            return -1;
        taken += (int) used;
        made += (int) given;
        if (taken >= frames)
        {
            if (ended && given == 0)
                break;
            ended = true;
        }
        if (! progress.advance ((int) given))
            return -1;
    }
    return made;
}
} // namespace

bool worthConverting (double fromRate, double toRate) noexcept
{
    const auto audioRate = [] (double rate) { return rate >= 8000.0 && rate <= 768000.0; };
    return fromRate != toRate && audioRate (fromRate) && audioRate (toRate);
}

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

    juce::AudioBuffer<float> converted;
    try
    {
        converted.setSize (2, total + 2, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    preferHugePages (converted);

    // Very high quality (28-bit): images and aliases below -150 dB, flat to 91 % of the lower
    // Nyquist frequency (20.1 kHz at 44.1 kHz) within 0.01 dB. The two channels convert side
    // by side, each as a converter of two channels would (it keeps them apart): the right one
    // on an idle worker of the decode pool where there is one.
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    SharedProgress watch (progress, 2.0 * total);
    float* const outputs[] = { converted.getWritePointer (0), converted.getWritePointer (1) };
    const float* const inputs[] = { in.getReadPointer (0), in.getReadPointer (1) };
    std::array<int, 2> made { -1, -1 };
    {
        DecodePool::Helper right (*DecodePool::shared(), [&]
        {
            made[1] = convertChannel (inputs[1], frames, outputs[1], total, fromRate, toRate, quality, watch);
        });
        made[0] = convertChannel (inputs[0], frames, outputs[0], total, fromRate, toRate, quality, watch);
        if (made[0] < 0)
            watch.stop();
        right.finish();
    }
    if (made[0] < 0 || made[1] < 0 || watch.wasStopped())
        return false;
    // Whatever a converter did not give (it gives all but rounding) is silence.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::clear (outputs[c] + made[(size_t) c], total + 2 - made[(size_t) c]);
    out = std::move (converted);
    return true;
}
} // namespace qn
