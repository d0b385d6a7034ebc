#include "engine/decode/FileReading.h"

#include "engine/decode/SampleDecoder.h"
#include "engine/state/PlainFile.h"

#include <algorithm>
#include <cmath>

namespace qn
{
namespace
{
// No audio file holds more frames per byte than its format can pack. Uncompressed formats
// are bounded exactly; the compressed bounds are above the densest real files (FLAC silence
// packs about 6,500 frames into a byte, Vorbis about 2,000, MP3 at most 44).
int64_t mostFramesIn (const juce::AudioFormatReader& reader, int64_t fileBytes)
{
    const auto name = reader.getFormatName();
    if (name == "WAV file" || name == "AIFF file")
        return fileBytes * 8 / ((int64_t) reader.numChannels * std::max (8, (int) reader.bitsPerSample));
    if (name == "MP3 file")
        return fileBytes * 128;
    return fileBytes * 8192;
}

// A FLAC header states the stream's exact length (or none). One that claims more frames than
// its bytes could hold at the densest packing is broken, not a cut file: reading it would ask
// the decoder to seek through garbage for every block of the claimed length.
bool claimIsPossible (const juce::AudioFormatReader& reader, int64_t fileBytes)
{
    return reader.getFormatName() != "FLAC file" || (int64_t) reader.lengthInSamples <= mostFramesIn (reader, fileBytes);
}

bool plausible (const juce::AudioFormatReader& reader)
{
    return std::isfinite (reader.sampleRate) && reader.sampleRate >= minSampleRate
           && reader.sampleRate <= maxSampleRate && reader.numChannels >= 1 && reader.numChannels <= maxChannels;
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> openAudioFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! isPlainFile (file))
        return nullptr;
    // The manager only opens a file whose extension one of its formats lists.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || ! plausible (*reader) || ! claimIsPossible (*reader, file.getSize()))
        return nullptr;
    return reader;
}

int64_t framesInFile (const juce::AudioFormatReader& reader, int64_t fileBytes)
{
    return std::max<int64_t> (0, std::min ((int64_t) reader.lengthInSamples, mostFramesIn (reader, fileBytes)));
}

bool seeksExactly (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file" || name == "FLAC file" || name == "Ogg-Vorbis file" || name == "MP3 file";
}

StereoFrames::StereoFrames (juce::AudioFormatReader& r)
    : reader (r), fold (r.numChannels > 2 ? standardFold (fileChannelOrder (r)) : std::nullopt)
{
}

void StereoFrames::read (int64_t start, int count, float* left, float* right)
{
    float* const sides[] = { left, right };
    if (! fold.has_value())
    {
        // A view, so that the reader's own rule puts a mono file's channel on both sides.
        juce::AudioBuffer<float> view (sides, 2, count);
        if (! reader.read (&view, 0, count, start, true, true))
            view.clear();
        return;
    }
    if (all.getNumChannels() != (int) reader.numChannels || all.getNumSamples() < count)
        all.setSize ((int) reader.numChannels, count, false, false, true);
    if (! reader.read (&all, 0, count, start, true, true))
        all.clear (0, count);
    // Each side as the sum of the file's channels by their weights.
    const std::vector<float>* weights[] = { &fold->left, &fold->right };
    for (int side = 0; side < 2; ++side)
    {
        juce::FloatVectorOperations::clear (sides[side], count);
        for (int c = 0; c < all.getNumChannels(); ++c)
            if (const auto weight = (*weights[side])[(size_t) c]; weight != 0.0f)
                juce::FloatVectorOperations::addWithMultiply (sides[side], all.getReadPointer (c), weight, count);
    }
}
} // namespace qn
