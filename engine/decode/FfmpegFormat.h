#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qn
{
// Audio files through FFmpeg's libraries: AAC and ALAC in .m4a and .caf, raw AAC, Opus, Ogg
// audio named .oga, WebM and Matroska audio. It is also the last resort for WAV, AIFF, FLAC and
// Ogg files that their own readers refuse (64-bit float, mu-law and A-law WAV), which is why
// it must come after those readers. Decodes to float at the file's own rate, from the first
// sample of the sound: the encoder's priming and padding are trimmed as FFmpeg reports them.
// Readers are not split in two halves: a seek lands on a packet, not on a sample.
// Any thread, one reader per thread.
class FfmpegFormat : public juce::AudioFormat
{
public:
    FfmpegFormat();

    bool canHandleFile (const juce::File& file) override;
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
