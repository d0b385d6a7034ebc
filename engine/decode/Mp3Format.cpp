#include "engine/decode/Mp3Format.h"

#include <mpg123.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace qn
{
namespace
{
// libmpg123 reads through these, from the JUCE stream the reader owns.
mpg123_ssize_t readStream (void* handle, void* buffer, size_t bytes)
{
    return (mpg123_ssize_t) static_cast<juce::InputStream*> (handle)->read (buffer, bytes);
}

off_t seekStream (void* handle, off_t offset, int whence)
{
    // Works like lseek: it returns the new position, or -1 when the target lies before the start
    // or the stream will not move.
    auto* stream = static_cast<juce::InputStream*> (handle);
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += stream->getPosition();
    else if (whence == SEEK_END)
        target += stream->getTotalLength();
    return target >= 0 && stream->setPosition (target) ? (off_t) stream->getPosition() : (off_t) -1;
}

class Mp3Reader : public juce::AudioFormatReader
{
public:
    // Reads through `buffered`, which reads `source`; the reader owns both once it is valid.
    Mp3Reader (juce::InputStream* buffered, juce::InputStream* source, mpg123_handle* decoder)
        : juce::AudioFormatReader (buffered, "MP3 file"), handle (decoder), file (source)
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32
            || channels < 1 || channels > 2 || mpg123_scan (handle) != MPG123_OK)
            return;

        const auto length = mpg123_length (handle);
        if (length <= 0)
            return;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        lengthInSamples = (juce::int64) length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        valid = true;
    }

    ~Mp3Reader() override
    {
        // This runs before the base class deletes the stream, so the decoder is gone before what
        // it reads from.
        mpg123_close (handle);
        mpg123_delete (handle);
    }

    bool isValid() const { return valid; }

    // Hands the stream back to whoever gave it, when the reader is refused after all.
    void releaseStream() { file.release(); }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        bool ok = true;
        if (startSampleInFile != position)
        {
            // A failed seek leaves a negative position, which matches no valid start, so the next
            // read seeks again. Landing on any other frame than the one asked for also counts as
            // failure, and the request is filled with silence.
            position = mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET);
            ok = position == startSampleInFile;
        }

        const auto channels = (int) numChannels;
        int done = 0;
        while (ok && done < numSamples)
        {
            // A request for 10000 frames is read as 4096, 4096 and 1808.
            const auto wanted = std::min (numSamples - done, framesPerChunk);
            interleaved.resize ((size_t) (wanted * channels));
            size_t bytes = 0;
            const auto result = mpg123_read (handle, interleaved.data(), interleaved.size() * sizeof (float), &bytes);
            // The byte count covers all channels: 32768 bytes of stereo are 4096 frames of 8
            // bytes. They are copied out before the result is looked at, because a call that
            // reports the end or an error may still have delivered some.
            const auto frames = (int) (bytes / (sizeof (float) * (size_t) channels));

            for (int c = 0; c < numDestChannels; ++c)
                if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                    for (int k = 0; k < frames; ++k)
                        dest[startOffsetInDestBuffer + done + k] = interleaved[(size_t) (k * channels + std::min (c, channels - 1))];

            done += frames;
            position += frames;
            // A file may change its rate or channels midway; that part is not read.
            if (result == MPG123_NEW_FORMAT)
                ok = sameFormat();
            else if (result != MPG123_OK || frames == 0)
                ok = result == MPG123_DONE && done == numSamples;
        }

        // What could not be decoded is silence.
        for (int c = 0; c < numDestChannels; ++c)
            if (auto* dest = reinterpret_cast<float*> (destChannels[c]))
                std::fill (dest + startOffsetInDestBuffer + done, dest + startOffsetInDestBuffer + numSamples, 0.0f);
        // Reaching the end exactly as the request is filled is a success. Stopping short gives
        // false, though the frames decoded so far are in place.
        return ok;
    }

private:
    // Lets reading go on after a format notice if rate, channels and encoding are still those the
    // constructor accepted; otherwise the chunk arithmetic and the announced rate would no longer
    // fit.
    bool sameFormat()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat (handle, &rate, &channels, &encoding) == MPG123_OK && (double) rate == sampleRate
               && channels == (int) numChannels && encoding == MPG123_ENC_FLOAT_32;
    }

    static constexpr int framesPerChunk = 4096;
    mpg123_handle* handle;
    // Freed after the buffer that reads it (the base class frees `input` last).
    std::unique_ptr<juce::InputStream> file;
    std::vector<float> interleaved;
    juce::int64 position = 0;
    bool valid = false;
};
} // namespace

Mp3Format::Mp3Format() : juce::AudioFormat ("MP3 file", ".mp3")
{
    // A no-op from libmpg123 1.27 on; older versions need it once, and it is safe to repeat.
    mpg123_init();
}

juce::Array<int> Mp3Format::getPossibleSampleRates() { return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 }; }
juce::Array<int> Mp3Format::getPossibleBitDepths() { return {}; }
bool Mp3Format::canDoStereo() { return true; }
bool Mp3Format::canDoMono() { return true; }
bool Mp3Format::isCompressed() { return true; }

juce::AudioFormatReader* Mp3Format::createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    auto refuse = [&] (mpg123_handle* h) -> juce::AudioFormatReader* {
        if (h != nullptr)
            mpg123_delete (h);
        if (deleteStreamIfOpeningFails)
            delete stream;
        return nullptr;
    };

    int error = MPG123_OK;
    auto* handle = mpg123_new (nullptr, &error);
    if (handle == nullptr)
        return refuse (nullptr);

    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0.0);
    mpg123_format_none (handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates (&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    // The decoder finds the length by reading every frame's header: through a buffer, that is
    // a few hundred reads of the file for an hour of audio instead of a few hundred thousand.
    auto buffered = std::make_unique<juce::BufferedInputStream> (stream, 1 << 16, false);
    if (mpg123_replace_reader_handle (handle, readStream, seekStream, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, buffered.get()) != MPG123_OK)
        return refuse (handle);

    auto reader = std::make_unique<Mp3Reader> (buffered.release(), stream, handle);
    if (reader->isValid())
        return reader.release();

    // The reader took the decoder and the stream; give the stream back before it goes.
    if (! deleteStreamIfOpeningFails)
        reader->releaseStream();
    return nullptr;
}

juce::AudioFormatWriter* Mp3Format::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                     const juce::StringPairArray&, int)
{
    return nullptr;
}
} // namespace qn
