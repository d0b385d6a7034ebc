#include "engine/loading/SampleLoad.h"

#include "engine/decode/AudioFormats.h"
#include "engine/decode/FileReading.h"
#include "engine/decode/RateConversion.h"
#include "engine/stream/FileStream.h"
#include "engine/stream/StreamLoudness.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

namespace qn
{
namespace
{
std::atomic<uint64_t> lastSound { 0 };

bool needsConverting (const Sample& sample, double rate)
{
    return worthConverting (sample.sampleRate, rate);
}

// The sample of a long file: its head read (and converted) as the disk thread reads the rest,
// so that the two join without a seam, through `reader` where the file is open already. Null
// when the file cannot be read or the memory had.
std::shared_ptr<Sample> streamedSample (juce::AudioFormatManager& formats, std::unique_ptr<juce::AudioFormatReader> reader,
                                        const juce::File& file, FileStamp stamp, double fileRate, int64_t fileFrames,
                                        double rate, uint64_t sound)
{
    StreamSource::Description what;
    what.file = file;
    what.stamp = stamp;
    what.fileRate = fileRate;
    what.fileFrames = fileFrames;
    what.rate = worthConverting (fileRate, rate) ? rate : fileRate;
    const auto frames = what.rate == fileRate ? (double) fileFrames : std::round ((double) fileFrames * what.rate / fileRate);
    // Frames are counted in an int where they play, with two spare ones.
    what.frames = (int64_t) std::min (frames, (double) std::numeric_limits<int>::max() - 2);
    what.head = std::min<int64_t> (what.frames, (int64_t) std::llround (streamHeadSeconds * what.rate));
    auto source = StreamSource::make (what);

    auto sample = std::make_shared<Sample>();
    const auto head = reader != nullptr ? openFileStream (std::move (reader), *source, 0) : openFileStream (formats, *source, 0);
    if (head == nullptr)
        return nullptr;
    try
    {
        sample->buffer.setSize (2, (int) what.head + 2);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    const auto got = head->read (sample->buffer.getWritePointer (0), sample->buffer.getWritePointer (1), (int) what.head + 2);
    if (got < 0)
        return nullptr;
    sample->buffer.clear (got, (int) what.head + 2 - got);
    sample->sampleRate = what.rate;
    sample->stamp = stamp;
    sample->sound = sound;
    sample->stream = std::move (source);
    return sample;
}

// The stream's frames from a frame on, for a measurement: a reader of its own, with formats of
// its own (the halves of a measurement run on two threads).
std::unique_ptr<StreamReader> readFrom (const StreamSource& source, int64_t from)
{
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    return openFileStream (formats, source, from);
}
} // namespace

bool playsFromDisk (double fileRate, int64_t fileFrames) noexcept
{
    return (double) fileFrames > streamAfterSeconds * fileRate;
}

std::shared_ptr<Sample> decodeSample (juce::AudioFormatManager& formats, const juce::File& file,
                                      const DecodeProgress& progress, double rate)
{
    // Stamped before reading: a file that changes while it is read is measured again next time.
    const auto stamp = FileStamp::of (file);
    const auto print = fingerprintOfFile (file);
    // Opened once: to learn the length that decides the way, then to read.
    auto reader = openAudioFile (formats, file);
    if (reader == nullptr)
        return nullptr;
    const auto fileFrames = framesInFile (*reader, file.getSize());
    if (playsFromDisk (reader->sampleRate, fileFrames))
    {
        if (progress && ! progress (0.0))
            return nullptr;
        // A reader that learns its length only by decoding to the end (a container's claim may
        // include padding) leaves the print's frames unknown, so that it still matches one
        // made of the whole file decoded.
        const auto printFrames = dynamic_cast<const KnowsItsEnd*> (reader.get()) != nullptr ? -1 : fileFrames;
        const auto fileRate = reader->sampleRate;
        std::shared_ptr<Sample> sample;
        try
        {
            sample = streamedSample (formats, std::move (reader), file, stamp, fileRate, fileFrames, rate, ++lastSound);
        }
        catch (...)
        {
            // A reader that throws, or memory that runs out, fails the load like any other.
            return nullptr;
        }
        if (sample == nullptr || (progress && ! progress (1.0)))
            return nullptr;
        if (print.has_value())
        {
            sample->print = *print;
            sample->print.frames = printFrames;
        }
        return sample;
    }
    auto sample = std::make_shared<Sample>();
    if (! decodeWholeFile (formats, file, std::move (reader), sample->buffer, sample->sampleRate, progress))
        return nullptr;
    sample->stamp = stamp;
    sample->sound = ++lastSound;
    if (print.has_value())
    {
        sample->print = *print;
        sample->print.frames = sample->frames();
    }
    // In memory, an outline costs one look at each frame: it comes with the sample.
    settleOutline (*sample);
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
    if (sample.stream != nullptr)
    {
        // A long file's head is read again at the new rate, from the file as it was.
        const auto& what = sample.stream->description();
        juce::AudioFormatManager formats;
        registerAudioFormats (formats);
        auto converted = streamedSample (formats, nullptr, what.file, what.stamp, what.fileRate, what.fileFrames, rate, sample.sound);
        if (converted == nullptr || (progress && ! progress (1.0)))
            return nullptr;
        converted->print = sample.print;
        if (const auto figures = sample.loudness.get())
            converted->loudness.set (*figures);
        converted->outline = sample.outline;
        return converted;
    }
    auto converted = std::make_shared<Sample>();
    if (! convertRate (sample.buffer, sample.frames(), sample.sampleRate, rate, converted->buffer, progress))
        return nullptr;
    converted->sampleRate = rate;
    converted->stamp = sample.stamp;
    converted->print = sample.print;
    converted->sound = sample.sound;
    if (const auto figures = sample.loudness.get())
        converted->loudness.set (*figures);
    converted->outline = sample.outline;
    return converted;
}

bool settleOutline (Sample& sample, const MeasureProgress& progress)
{
    if (sample.stream == nullptr)
    {
        OutlineBuilder builder (sample.frames());
        builder.add (sample.buffer.getReadPointer (0), sample.buffer.getReadPointer (1), sample.frames());
        sample.outline->set (builder.outline());
        return true;
    }
    return outlineStream (*sample.stream, *sample.outline, progress);
}

bool outlineStream (const StreamSource& stream, SampleOutline& outline, const MeasureProgress& progress)
{
    // The file's own frames: converting them would change nothing that shows.
    auto what = stream.description();
    what.rate = what.fileRate;
    what.frames = what.fileFrames;
    what.head = 0;
    const auto source = StreamSource::make (what);
    auto reader = readFrom (*source, 0);
    if (reader == nullptr)
        return false;
    constexpr int stretch = 1 << 16;
    juce::AudioBuffer<float> frames (2, stretch);
    OutlineBuilder builder (what.frames);
    for (int64_t done = 0; done < what.frames;)
    {
        const auto wanted = (int) std::min<int64_t> (stretch, what.frames - done);
        const auto got = reader->read (frames.getWritePointer (0), frames.getWritePointer (1), wanted);
        if (got < 0)
            return false;
        builder.add (frames.getReadPointer (0), frames.getReadPointer (1), got);
        done += got;
        if (got < wanted || (progress && ! progress ((double) done / (double) what.frames)))
            break;
    }
    if (progress && ! progress (1.0))
        return false;
    outline.set (builder.outline());
    return true;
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
    if (sample.stream != nullptr)
    {
        // A long file is measured as it streams, its whole sound never held.
        const auto& what = sample.stream->description();
        const auto& source = *sample.stream;
        // Told from both halves' threads.
        std::atomic<bool> stopped { false };
        const auto figures = measureStreamLoudness ([&source] (int64_t from) { return readFrom (source, from); },
                                                    what.frames, what.rate, [&] (double fraction)
        {
            if (progress && ! progress (fraction))
                stopped.store (true);
            return ! stopped.load();
        });
        if (stopped.load())
            return false;
        // A file that cannot be read now (gone since it loaded) is left at 0 dB, as one that
        // cannot be measured.
        sample.loudness.set (figures.value_or (LoudnessFigures {}));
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
