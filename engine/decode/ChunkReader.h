#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/decode/SampleDecoder.h"

namespace qn
{
// A reader of a decoder that hands over its sound a chunk of frames at a time, from the start
// of the stream only (FFmpeg, Media Foundation). Reads copy from the current chunk and ask for
// the next; a read elsewhere goes back to the start when it must and decodes forward to its
// frame: exact, but slow. Past the end of the sound (a container that claimed more) reads give
// silence, and the end found is told. Any thread, one reader per thread.
class ChunkReader : public juce::AudioFormatReader,
                    public KnowsItsEnd
{
public:
    using juce::AudioFormatReader::AudioFormatReader;

    std::optional<juce::int64> framesToTheEnd() const override { return soundEnd; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    // Whether the reader opened its stream; set by the reader once it has.
    bool isValid() const { return valid; }

    // The reader of type `Reader` for `stream`, or null; a refused stream goes back to whoever
    // gave it unless it is to be deleted.
    template <typename Reader>
    static juce::AudioFormatReader* open (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
    {
        auto reader = std::make_unique<Reader> (stream);
        if (reader->isValid())
            return reader.release();
        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;
        return nullptr;
    }

protected:
    bool valid = false;

    // The next chunk of the sound into `chunk` (one array per channel, `numChannels` of them,
    // each at least `frames` long); false at the end of the sound or on an error.
    virtual bool nextChunk (std::vector<std::vector<float>>& chunk, int& frames) = 0;
    // Back to the start of the stream; false when it cannot go there.
    virtual bool rewind() = 0;

private:
    bool decodeMore();
    bool seekTo (juce::int64 target);

    std::vector<std::vector<float>> held;
    int ready = 0, taken = 0;
    juce::int64 position = 0;
    std::optional<juce::int64> soundEnd;
};
} // namespace qn
