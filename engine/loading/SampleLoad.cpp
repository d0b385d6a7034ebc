/*
 * Builds a sample from a file in two stages, decoding and then loudness, linked by the file stamp.
 * The first stage puts the stamp in the sample; the second compares it with the stored one to
 * choose between reusing old figures and measuring.
 */
#include "engine/loading/SampleLoad.h"

#include <atomic>

namespace qn
{
std::shared_ptr<Sample> decodeSample (juce::AudioFormatManager& formats, const juce::File& file,
                                      const DecodeProgress& progress)
{
    // Stamped before reading: a file that changes while it is read is measured again next time.
    const auto stamp = FileStamp::of (file);
    const auto print = fingerprintOfFile (file);
    auto sample = std::make_shared<Sample>();
    if (! decodeWholeFile (formats, file, sample->buffer, sample->sampleRate, progress))
        return nullptr;
    sample->stamp = stamp;
    // Without a fingerprint the sample still loads, its print left as constructed.
    if (print.has_value())
    {
        sample->print = *print;
        sample->print.frames = sample->frames();
    }
    return sample;
}

bool fitsSample (const std::optional<StoredLoudness>& stored, const Sample& sample)
{
    // Two default stamps compare equal (both -1 bytes), so equality alone would accept a file that
    // was not there.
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
    // A stopped measurement also comes back empty, so this test must precede value_or, which would
    // record it as finished at 0 dB.
    if (stopped.load())
        return false;
    sample.loudness.set (figures.value_or (LoudnessFigures {}));
    return true;
}
} // namespace qn
