#include "engine/decode/SampleDecoder.h"

#include "engine/decode/ChannelFold.h"
#include "engine/decode/HugePages.h"
#include "engine/loading/DecodePool.h"
#include "engine/loading/SharedProgress.h"
#include "engine/state/PlainFile.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace qn
{
namespace
{
constexpr int framesPerRead = 1 << 16;

// Headers are not trusted: no audio file holds more frames per byte than its format can
// pack, so a tiny file claiming hours (or billions of frames) gets no more memory than its
// bytes could fill. Uncompressed formats are bounded exactly; the compressed bounds are
// above the densest real files (FLAC silence packs about 6,500 frames into a byte, Vorbis
// about 2,000, MP3 at most 44).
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

int64_t framesToKeep (const juce::AudioFormatReader& reader, int64_t fileBytes)
{
    const auto limit = (int64_t) (maxSampleSeconds * reader.sampleRate);
    auto frames = std::min ({ (int64_t) reader.lengthInSamples, limit, mostFramesIn (reader, fileBytes) });
    // The buffer counts frames in an int, with two spare frames.
    return std::min (frames, (int64_t) std::numeric_limits<int>::max() - 2);
}

// A rate outside 1 Hz to 4 MHz is a broken or hostile header: played back, it would stall
// the voice or step it past the end of its sample. Channel counts beyond 64 are refused
// too: some readers cannot step through frames that wide and never finish.
bool plausible (const juce::AudioFormatReader& reader)
{
    return std::isfinite (reader.sampleRate) && reader.sampleRate >= minSampleRate
           && reader.sampleRate <= maxSampleRate && reader.numChannels >= 1 && reader.numChannels <= maxChannels;
}

using Progress = SharedProgress;

// Each side as the sum of the file's channels by their weights.
void foldInto (juce::AudioBuffer<float>& buffer, int start, const juce::AudioBuffer<float>& all, int count,
               const StereoFold& fold)
{
    const std::vector<float>* weights[] = { &fold.left, &fold.right };
    for (int side = 0; side < 2; ++side)
    {
        auto* out = buffer.getWritePointer (side, start);
        juce::FloatVectorOperations::clear (out, count);
        for (int c = 0; c < all.getNumChannels(); ++c)
            if (const auto weight = (*weights[side])[(size_t) c]; weight != 0.0f)
                juce::FloatVectorOperations::addWithMultiply (out, all.getReadPointer (c), weight, count);
    }
}

// Reads frames [from, to) into the buffer's two channels: the file's first two (a mono file on
// both), or all of them folded to two when the fold is given.
void readFrames (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int from, int to,
                 const StereoFold* fold, Progress& progress)
{
    juce::AudioBuffer<float> all;
    if (fold != nullptr)
        all.setSize ((int) reader.numChannels, std::min (framesPerRead, to - from));

    for (int start = from; start < to; start += framesPerRead)
    {
        const auto count = std::min (framesPerRead, to - start);
        // A block that fails to decode stays silent and loading goes on.
        if (fold == nullptr)
        {
            if (! reader.read (&buffer, start, count, start, true, true))
                buffer.clear (start, count);
        }
        else
        {
            if (! reader.read (&all, 0, count, start, true, true))
                all.clear (0, count);
            foldInto (buffer, start, all, count, *fold);
        }
        if (! progress.advance (count))
            return;
    }
}

// A long file that one thread decodes leaves the other core idle, while the kernel clearing
// each new page of the buffer costs the decoding thread a tenth of its time. An idle worker,
// where there is one, has the pages made ready ahead of it, in the order the decoder fills
// them; making a page ready keeps what it holds, so the two never disturb each other.
class PagesAhead
{
public:
    PagesAhead (DecodePool& pool, juce::AudioBuffer<float>& buffer)
    {
       #if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        const auto page = (uintptr_t) ::sysconf (_SC_PAGESIZE);
        const auto bytes = (uintptr_t) buffer.getNumSamples() * sizeof (float);
        std::array<uintptr_t, 2> starts {};
        for (int c = 0; c < 2; ++c)
            starts[(size_t) c] = (uintptr_t) buffer.getWritePointer (c) & ~(page - 1);
        helper.emplace (pool, [this, starts, bytes, page]
        {
            constexpr uintptr_t step = 8u << 20;
            for (uintptr_t done = 0; done < bytes && ! finished.load (std::memory_order_relaxed); done += step)
                for (const auto start : starts)
                    if (::madvise ((void*) (start + done), std::min (step, (bytes - done + page - 1) & ~(page - 1)), MADV_POPULATE_WRITE) != 0)
                        return;
        });
       #else
        juce::ignoreUnused (pool, buffer);
       #endif
    }

    // A decode that ends (done, cancelled, failed) waits for one step at most, not the rest;
    // work no worker took is left undone.
    ~PagesAhead()
    {
        finished.store (true, std::memory_order_relaxed);
        if (helper.has_value())
            helper->withdraw();
    }

private:
    std::atomic<bool> finished { false };
    std::optional<DecodePool::Helper> helper;
};

// Formats whose readers seek to the exact frame and decode from there the same samples as
// from the start (checked by the tests, bit for bit). A platform decoder added later is not
// assumed to.
bool seeksExactly (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file" || name == "FLAC file" || name == "Ogg-Vorbis file" || name == "MP3 file";
}

// Long files decode in two halves at once, each with a reader of its own: the second half is
// offered to an idle worker, or read here after the first. A throw in either half stops the
// other at its next block and is passed on once both have ended.
void readAllFrames (juce::AudioFormatManager& formats, const juce::File& file, juce::AudioFormatReader& reader,
                    juce::AudioBuffer<float>& buffer, int frames, int splitAtFrames, const StereoFold* fold,
                    Progress& progress)
{
    const auto half = frames / 2;
    std::unique_ptr<juce::AudioFormatReader> second;
    if (frames >= splitAtFrames && seeksExactly (reader))
        second.reset (formats.createReaderFor (file));

    const auto pool = DecodePool::shared();
    if (second != nullptr && second->lengthInSamples == reader.lengthInSamples)
    {
        // Each half writes through a view of its own: the buffer object keeps a flag that
        // every write access sets, so sharing it would be a data race.
        juce::AudioBuffer<float> firstView (buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples());
        juce::AudioBuffer<float> secondView (buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples());
        DecodePool::Helper secondHalf (*pool, [&] { readFrames (*second, secondView, half, frames, fold, progress); });
        try
        {
            readFrames (reader, firstView, 0, half, fold, progress);
        }
        catch (...)
        {
            progress.stop();
            secondHalf.withdraw();
            throw;
        }
        secondHalf.finish();
        return;
    }
    const auto ahead = frames >= splitAtFrames ? std::make_unique<PagesAhead> (*pool, buffer) : nullptr;
    readFrames (reader, buffer, 0, frames, fold, progress);
}
} // namespace

bool decodeWholeFile (juce::AudioFormatManager& formats, const juce::File& file,
                      juce::AudioBuffer<float>& out, double& sampleRate, const DecodeProgress& progress,
                      int splitAtFrames)
{
    if (! isPlainFile (file))
        return false;
    // The manager only opens a file whose extension one of its formats lists.
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || ! plausible (*reader) || ! claimIsPossible (*reader, file.getSize()))
        return false;

    const auto frames = framesToKeep (*reader, file.getSize());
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

    preferHugePages (buffer);
    buffer.clear ((int) frames, 2);
    // A file of more than two channels in a known layout is folded to two; otherwise its first
    // two channels play.
    const auto fold = reader->numChannels > 2 ? standardFold (fileChannelOrder (*reader)) : std::nullopt;
    Progress watch (progress, (int) frames);
    // A load cancelled before it began takes no memory.
    if (progress && ! progress (0.0))
        return false;
    try
    {
        readAllFrames (formats, file, *reader, buffer, (int) frames, splitAtFrames, fold ? &*fold : nullptr, watch);
    }
    catch (...)
    {
        // A reader that throws, or memory that runs out while folding, fails the load.
        return false;
    }
    if (watch.wasStopped())
        return false;

    // A stream that ended before the container said keeps only its sound, not the silence after.
    if (const auto* ending = dynamic_cast<const KnowsItsEnd*> (reader.get()))
    {
        if (const auto end = ending->framesToTheEnd(); end.has_value() && *end > 0 && *end < frames)
        {
            buffer.setSize (2, (int) *end + 2, true, false, true);
            buffer.clear ((int) *end, 2);
        }
    }

    out = std::move (buffer);
    sampleRate = reader->sampleRate;
    return true;
}
} // namespace qn
