#include "engine/decode/SampleDecoder.h"

#include "engine/decode/FileReading.h"
#include "engine/decode/HugePages.h"
#include "engine/loading/DecodePool.h"
#include "engine/loading/SharedProgress.h"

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

int64_t framesToKeep (const juce::AudioFormatReader& reader, int64_t fileBytes)
{
    // The buffer counts frames in an int, with two spare frames.
    return std::min (framesInFile (reader, fileBytes), (int64_t) std::numeric_limits<int>::max() - 2);
}

using Progress = SharedProgress;

// Reads frames [from, to) into the buffer's two channels.
void readFrames (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int from, int to, Progress& progress)
{
    StereoFrames frames (reader);
    for (int start = from; start < to; start += framesPerRead)
    {
        const auto count = std::min (framesPerRead, to - start);
        frames.read (start, count, buffer.getWritePointer (0, start), buffer.getWritePointer (1, start));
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

// Long files decode in two halves at once, each with a reader of its own: the second half is
// offered to an idle worker, or read here after the first. A throw in either half stops the
// other at its next block and is passed on once both have ended.
void readAllFrames (juce::AudioFormatManager& formats, const juce::File& file, juce::AudioFormatReader& reader,
                    juce::AudioBuffer<float>& buffer, int frames, int splitAtFrames, Progress& progress)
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
        DecodePool::Helper secondHalf (*pool, [&] { readFrames (*second, secondView, half, frames, progress); });
        try
        {
            readFrames (reader, firstView, 0, half, progress);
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
    readFrames (reader, buffer, 0, frames, progress);
}
} // namespace

bool decodeWholeFile (juce::AudioFormatManager& formats, const juce::File& file,
                      juce::AudioBuffer<float>& out, double& sampleRate, const DecodeProgress& progress,
                      int splitAtFrames)
{
    return decodeWholeFile (formats, file, openAudioFile (formats, file), out, sampleRate, progress, splitAtFrames);
}

bool decodeWholeFile (juce::AudioFormatManager& formats, const juce::File& file, std::unique_ptr<juce::AudioFormatReader> reader,
                      juce::AudioBuffer<float>& out, double& sampleRate, const DecodeProgress& progress,
                      int splitAtFrames)
{
    if (reader == nullptr)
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
    Progress watch (progress, (int) frames);
    // A load cancelled before it began takes no memory.
    if (progress && ! progress (0.0))
        return false;
    try
    {
        readAllFrames (formats, file, *reader, buffer, (int) frames, splitAtFrames, watch);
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
