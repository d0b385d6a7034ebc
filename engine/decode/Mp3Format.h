#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace qn
{
// Reads MP3 files through libmpg123. JUCE's own MP3 decoder writes past its arrays on some
// crafted files (found by fuzzing); libmpg123 is hardened against such input, faster, and
// seeks to the exact sample. Reading only: the plug-in never writes MP3.
class Mp3Format : public juce::AudioFormat
{
public:
    Mp3Format();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;
};
} // namespace qn
