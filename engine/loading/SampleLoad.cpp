#include "engine/loading/SampleLoad.h"

#include "engine/decode/RateConversion.h"

#include <atomic>

namespace qn
{
namespace
{
std::atomic<uint64_t> lastSound { 0 };

bool needsConverting (const Sample& sample, double rate)
{
    return worthConverting (sample.sampleRate, rate);
}
} // namespace

std::shared_ptr<Sample> decodeSample (juce::AudioFormatManager& formats, const juce::File& file,
                                      const DecodeProgress& progress, double rate)
{
    // Stamped before reading: a file that changes while it is read is measured again next time.
    const auto stamp = FileStamp::of (file);
    const auto print = fingerprintOfFile (file);
    auto sample = std::make_shared<Sample>();
    if (! decodeWholeFile (formats, file, sample->buffer, sample->sampleRate, progress))
        return nullptr;
    sample->stamp = stamp;
    sample->sound = ++lastSound;
    if (print.has_value())
    {
        sample->print = *print;
        sample->print.frames = sample->frames();
    }
    if (needsConverting (*sample, rate))
    {
        // Decoding has come to its end; converting only listens for a stop. A file that cannot
        // be converted (the memory for both at once cannot be had) still plays, at its own rate.
        // Told from both channels' threads.
        std::atomic<bool> stopped { false };
        const DecodeProgress stopOnly = [&progress, &stopped] (double)
        {
            if (progress && ! progress (1.0))
                stopped.store (true);
            return ! stopped.load();
        };
        if (convertRate (sample->buffer, sample->frames(), sample->sampleRate, rate, sample->buffer, stopOnly))
            sample->sampleRate = rate;
        else if (stopped.load())
            return nullptr;
    }
    return sample;
}

std::shared_ptr<Sample> convertedSample (const Sample& sample, double rate, const DecodeProgress& progress)
{
    auto converted = std::make_shared<Sample>();
    if (! convertRate (sample.buffer, sample.frames(), sample.sampleRate, rate, converted->buffer, progress))
        return nullptr;
    converted->sampleRate = rate;
    converted->stamp = sample.stamp;
    converted->print = sample.print;
    converted->sound = sample.sound;
    if (const auto figures = sample.loudness.get())
        converted->loudness.set (*figures);
    return converted;
}

bool fitsSample (const std::optional<StoredLoudness>& stored, const Sample& sample)
{
    return stored.has_value() && sample.stamp.isKnown() && stored->stamp == sample.stamp;
}

bool settleLoudness (Sample& sample, const std::optional<StoredLoudness>& stored, const MeasureProgress& progress)
{
    if (fitsSample (stored, sample))
    {
        sample.loudness.set (stored->figures);
        return true;
    }
    // Told from both halves' threads.
    std::atomic<bool> stopped { false };
    const MeasureProgress watch = [&progress, &stopped] (double fraction)
    {
        if (progress && ! progress (fraction))
            stopped.store (true);
        return ! stopped.load();
    };
    const auto& audio = sample.buffer;
    const auto figures = measureLoudness (audio.getReadPointer (0), audio.getReadPointer (1), sample.frames(),
                                          sample.sampleRate, watch);
    if (stopped.load())
        return false;
    sample.loudness.set (figures.value_or (LoudnessFigures {}));
    return true;
}
} // namespace qn
