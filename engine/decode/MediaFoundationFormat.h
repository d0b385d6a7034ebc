#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qn
{
// Audio files through Windows' Media Foundation: AAC and ALAC in .m4a and .mp4, raw AAC and
// WMA, as far as the system's codecs read them. The framework's own reader of it is left out of
// MinGW builds. Decodes to float at the file's own rate, as the system's source reader hands
// it over (priming and padding trimmed where the container says so and the system honours it).
// Files only (the system opens the file by its path), read from the start: a reader is not
// split in two halves. Any thread, one reader per thread.
class MediaFoundationFormat : public juce::AudioFormat
{
public:
    MediaFoundationFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    // Reading only.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&,
                                              int) override
    {
        return nullptr;
    }
    using juce::AudioFormat::createWriterFor;
};
} // namespace qn
