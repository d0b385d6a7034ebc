#include "engine/SampleDecoder.h"

#include <cmath>
#include <limits>
#include <new>

namespace qn
{
namespace
{
constexpr int framesPerRead = 1 << 16;

int64_t framesToKeep (const juce::AudioFormatReader& reader)
{
    const auto limit = (int64_t) (maxSampleSeconds * reader.sampleRate);
    const auto frames = std::min ((int64_t) reader.lengthInSamples, limit);
    // The buffer counts frames in an int, with two spare frames.
    return std::min (frames, (int64_t) std::numeric_limits<int>::max() - 2);
}

void readAllFrames (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int frames)
{
    for (int start = 0; start < frames; start += framesPerRead)
    {
        const auto count = std::min (framesPerRead, frames - start);
        // A block that fails to decode stays silent and loading goes on.
        if (! reader.read (&buffer, start, count, start, true, true))
            buffer.clear (start, count);
    }
}
} // namespace

bool decodeWholeFile (juce::AudioFormatManager& formats, const juce::File& file,
                      juce::AudioBuffer<float>& out, double& sampleRate)
{
    // The manager only opens a file whose extension one of its formats lists.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || ! std::isfinite (reader->sampleRate) || reader->sampleRate <= 0.0)
        return false;

    const auto frames = framesToKeep (*reader);
    if (frames <= 0)
        return false;

    juce::AudioBuffer<float> buffer;
    try
    {
        // Sized without clearing: every frame is written by the read below.
        buffer.setSize (2, (int) frames + 2, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    buffer.clear ((int) frames, 2);
    readAllFrames (*reader, buffer, (int) frames);

    out = std::move (buffer);
    sampleRate = reader->sampleRate;
    return true;
}
} // namespace qn
