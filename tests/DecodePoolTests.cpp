#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Fixtures.h"
#include "engine/decode/SampleDecoder.h"
#include "engine/loading/DecodePool.h"
#include "engine/loading/PadLoader.h"

namespace
{
using namespace qn::test;

// Linux lists one folder per thread of the process under this path, the calling thread included,
// so only the difference between two counts means anything.
int threadsInProcess()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

// WAV files whose reader throws once asked for a chosen frame: a decoder that fails the hard way.
// It keeps WAV's name so that the decoder treats it as a format that reads in halves.
class ThrowingWav : public juce::AudioFormat
{
public:
    explicit ThrowingWav (juce::int64 frame) : juce::AudioFormat ("Throwing WAV", ".wav"), throwAt (frame) {}

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        // The inner reader takes over the stream, and the flag is passed on so that a stream that
        // fails to open is still deleted or kept as the caller asked.
        std::unique_ptr<juce::AudioFormatReader> inner (juce::WavAudioFormat().createReaderFor (stream, deleteStreamIfOpeningFails));
        return inner == nullptr ? nullptr : new Reader (std::move (inner), throwAt);
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    struct Reader : juce::AudioFormatReader
    {
        // The base gets no stream because the inner reader owns it; passing it here as well would
        // delete it twice.
        Reader (std::unique_ptr<juce::AudioFormatReader> r, juce::int64 frame)
            : juce::AudioFormatReader (nullptr, "WAV file"), inner (std::move (r)), throwAt (frame)
        {
            // Callers read these plain fields from the outer reader, so they must be copied. The
            // float flag matters too, since it says how the samples written by the inner reader
            // are to be understood.
            sampleRate = inner->sampleRate;
            bitsPerSample = inner->bitsPerSample;
            lengthInSamples = inner->lengthInSamples;
            numChannels = inner->numChannels;
            usesFloatingPointData = inner->usesFloatingPointData;
        }

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int count) override
        {
            // The range includes its start and excludes its end: with throwAt 1000, a read of 1000
            // frames from 0 passes and one from 1 throws.
            if (throwAt >= start && throwAt < start + count)
                throw std::runtime_error ("the decoder broke");
            return inner->readSamples (dest, numDest, offset, start, count);
        }

        std::unique_ptr<juce::AudioFormatReader> inner;
        const juce::int64 throwAt;
    };

    const juce::int64 throwAt;
};

// A sawtooth from -0.5 to just under 0.5 that repeats every 4000 frames. Channel 1 runs 17 frames
// ahead, so the two channels differ.
float ramp (int channel, int64_t frame)
{
    return (float) ((frame + channel * 17) % 4000) / 4000.0f - 0.5f;
}

TEST (DecodePool, AReaderThatThrowsInEitherHalfFailsTheLoadAndTheHostLivesOn)
{
    TempFolder temp;
    constexpr int frames = 48000 * 4;
    const auto file = writeAudio (temp.file ("breaks.wav"), Codec::wav, 48000.0, 2, frames, ramp, 16);
    // The file has 192000 frames, so its halves meet at 96000: frame 1000 lies in the first and
    // 191000 in the second. A splitAt of 1 has the file read in halves, the largest int keeps it
    // on one thread.
    const struct
    {
        const char* name;
        juce::int64 throwAt;
        int splitAt;
    } cases[] = {
        { "the first half throws", 1000, 1 },
        { "the second half throws", frames - 1000, 1 },
        { "one thread reads it all and throws", frames / 2, std::numeric_limits<int>::max() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioFormatManager formats;
        // The manager takes ownership of the format. A new manager for each case keeps the
        // throwing frames apart.
        formats.registerFormat (new ThrowingWav (c.throwAt), true);
        // One channel of three frames is a shape this stereo file would never decode to, so any
        // resizing shows.
        juce::AudioBuffer<float> out (1, 3);
        double rate = 0.0;
        EXPECT_FALSE (qn::decodeWholeFile (formats, file, out, rate, {}, c.splitAt));
        EXPECT_EQ (out.getNumSamples(), 3) << "a failed decode leaves the buffer as it was";

        // Through the background loader, as a preset's file: the pad ends missing.
        qn::PadBank pads;
        juce::CriticalSection lock;
        // The loader is declared after the formats, the pads and the lock it refers to, and so is
        // destroyed before them. It is given no splitAt: only the throwing frame changes between
        // cases here.
        qn::PadLoader loader (formats, pads, lock);
        loader.loadOnto (2, file);
        while (loader.isBusy())
            if (! pumpMessages())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_TRUE (pads.content (2).missing);
        EXPECT_EQ (pads.sample (2), nullptr);
    }
}

TEST (DecodePool, NeverRunsMoreJobsAtOnceThanItHasWorkers)
{
    auto pool = std::make_shared<qn::DecodePool> (2);
    std::atomic<int> running { 0 }, most { 0 }, ran { 0 };
    {
        qn::DecodePool::Jobs a (pool), b (pool), c (pool);
        for (auto* jobs : { &a, &b, &c })
            for (int i = 0; i < 6; ++i)
                jobs->add ([&]
                {
                    // Raises the recorded peak without losing another thread's higher one. With
                    // now = 2 and a peak of 1, the exchange stores 2; if another job got there
                    // first, seen is reloaded as 2 and the loop ends.
                    const auto now = ++running;
                    for (auto seen = most.load(); now > seen && ! most.compare_exchange_weak (seen, now);)
                    {
                    }
                    // The pause makes jobs overlap; without it one worker might empty the queue
                    // alone and the peak stay at 1.
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                    --running;
                    ++ran;
                });
        // Each owner waits for its own jobs before it goes.
        while (ran.load() < 18)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    EXPECT_EQ (most.load(), 2);
}

TEST (DecodePool, AnOwnerThatGoesDropsItsWaitingJobsAndWaitsForItsRunningOne)
{
    // With a single worker held by the first job, the five later ones can only wait.
    auto pool = std::make_shared<qn::DecodePool> (1);
    std::atomic<bool> started { false }, release { false }, finished { false };
    std::atomic<int> laterJobsRan { 0 };
    auto jobs = std::make_unique<qn::DecodePool::Jobs> (pool);
    jobs->add ([&]
    {
        started = true;
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        finished = true;
    });
    for (int i = 0; i < 5; ++i)
        jobs->add ([&] { ++laterJobsRan; });
    // Until the job has started it is itself a waiting job, which the reset would drop instead of
    // waiting for.
    while (! started)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // The reset blocks this thread, so another has to release the job. The 50 ms give the reset
    // time to begin while the job is still held.
    std::thread releaser ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        release = true;
    });
    jobs.reset();
    EXPECT_TRUE (finished) << "the running job ended before its owner went";
    EXPECT_EQ (laterJobsRan.load(), 0) << "the waiting jobs were dropped";
    releaser.join();
}

TEST (DecodePool, AHelperNoWorkerTakesIsRunByItsCaller)
{
    // The only worker is busy, so the offered work waits in the queue: the caller runs it
    // rather than waiting for a worker that may itself be waiting.
    auto pool = std::make_shared<qn::DecodePool> (1);
    std::atomic<bool> release { false };
    qn::DecodePool::Jobs busy (pool);
    busy.add ([&]
    {
        while (! release)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    std::thread::id ranOn;
    qn::DecodePool::Helper helper (*pool, [&] { ranOn = std::this_thread::get_id(); });
    // The worker is held until the end of the test, so finish can only return by running the work
    // on this thread.
    helper.finish();
    EXPECT_EQ (ranOn, std::this_thread::get_id());

    qn::DecodePool::Helper failing (*pool, [] { throw std::runtime_error ("no"); });
    EXPECT_THROW (failing.finish(), std::runtime_error) << "the work's exception reaches its caller";

    bool ran = false;
    {
        qn::DecodePool::Helper withdrawn (*pool, [&] { ran = true; });
        withdrawn.withdraw();
    }
    EXPECT_FALSE (ran) << "withdrawn work no worker took is left undone";
    // Must come before the end of the test: the destructor of busy waits for its running job,
    // which loops until this flag is set.
    release = true;
}

TEST (DecodePool, EveryInstanceInTheProcessSharesOnePool)
{
    TempFolder temp;
    juce::Array<juce::File> files;
    for (int i = 0; i < 4; ++i)
        files.add (writeAudio (temp.file ("f" + juce::String (i) + ".wav"), Codec::wav, 48000.0, 2, 48000 * 30, ramp, 16));
    // The thread sanitizer starts a thread of its own with the process's first thread: that
    // one is not the pool's.
    std::thread ([] {}).join();
    // The instances themselves come first: the process's disk thread comes with the first.
    qn::PadsProcessor a, b, c;
    const auto before = threadsInProcess();
    for (auto* p : { &a, &b, &c })
        p->show().loadPadsInBackground (0, files);
    const auto cores = (int) std::max (1u, std::thread::hardware_concurrency());
    EXPECT_LE (threadsInProcess() - before, cores) << "three instances, one thread per core at most";
}
} // namespace
