/*
 * Writes a float buffer to disk as a WAV file, handing the open stream over to the writer once the
 * writer exists.
 */
#include "BenchAudio.h"

namespace qn::bench
{
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    // JUCE opens an existing file for output at its end, so without the delete the new audio would
    // land behind the old.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), rate, (unsigned int) audio.getNumChannels(), 16, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();  // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace qn::bench
