#include "engine/stream/FileStream.h"

#include <soxr.h>

#include "engine/decode/FileReading.h"
#include "engine/stream/StreamSource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace qn
{
namespace
{
// File frames decoded at a time.
constexpr int chunkFrames = 4096;
// Fed to a converter before the first frame wanted, so that the frames come out as a
// conversion of the whole file makes them (its filter reaches far less than this back).
constexpr double primeSeconds = 1.0;

struct SoxrDeleter
{
    void operator() (soxr_t s) const noexcept { soxr_delete (s); }
};
using Converter = std::unique_ptr<soxr, SoxrDeleter>;

Converter makeConverter (double from, double to)
{
    // The settings a whole file converts with, so that a stream's frames are the same.
    const auto io = soxr_io_spec (SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    const auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    Converter converter (soxr_create (from, to, 1, &error, &io, &quality, &runtime));
    return error == nullptr ? std::move (converter) : nullptr;
}

// The file frame to start a conversion at for the frame `from` at the stream's rate: a second
// before it, on a frame where both rates' frames meet (so that the converted frames fall on
// the same instants as the whole file's); the file's start where no such frame comes sooner.
int64_t convertFrom (int64_t from, double fileRate, double rate)
{
    const auto a = (int64_t) fileRate;
    const auto b = (int64_t) rate;
    if ((double) a != fileRate || (double) b != rate || a <= 0 || b <= 0)
        return 0;
    const auto period = a / std::gcd (a, b);
    const auto wanted = (int64_t) ((double) from * fileRate / rate - primeSeconds * fileRate);
    return wanted <= 0 ? 0 : wanted / period * period;
}

class FileStream final : public StreamReader
{
public:
    FileStream (std::unique_ptr<juce::AudioFormatReader> r, const StreamSource::Description& d, int64_t from)
        : reader (std::move (r)), frames (*reader), what (d), position (from)
    {
        if (what.rate != what.fileRate)
        {
            for (auto& c : converters)
                c = makeConverter (what.fileRate, what.rate);
            filePos = seeksExactly (*reader) ? convertFrom (from, what.fileRate, what.rate) : 0;
            skip = from - (int64_t) std::llround ((double) filePos * what.rate / what.fileRate);
        }
        else
        {
            filePos = seeksExactly (*reader) ? from : 0;
            skip = from - filePos;
        }
        position = from;
        in[0].resize (chunkFrames);
        in[1].resize (chunkFrames);
    }

    bool isReady() const
    {
        return what.rate == what.fileRate || (converters[0] != nullptr && converters[1] != nullptr);
    }

    int read (float* left, float* right, int count) override
    {
        // Checked once a read (a disk thread's block): a file cut, replaced or gone is not read
        // as if it were the same.
        if (! (FileStamp::of (what.file) == what.stamp))
            return -1;
        int given = 0;
        while (given < count && position < what.frames)
        {
            if (readyFrom < readyTo)
            {
                const auto n = (int) std::min<int64_t> ({ count - given, readyTo - readyFrom, what.frames - position });
                std::copy_n (out[0].data() + readyFrom, n, left + given);
                std::copy_n (out[1].data() + readyFrom, n, right + given);
                readyFrom += n;
                given += n;
                position += n;
                continue;
            }
            const auto made = refill();
            if (made < 0)
                return -1;
            if (made == 0)
                break;
        }
        return given;
    }

private:
    // Decodes (and converts) the next chunk into `out`, dropping what comes before the first
    // frame wanted: the frames now ready, 0 at the end, -1 when a converter failed.
    int refill()
    {
        for (;;)
        {
            const auto count = (int) std::min<int64_t> (chunkFrames, what.fileFrames - filePos);
            if (count > 0)
            {
                frames.read (filePos, count, in[0].data(), in[1].data());
                filePos += count;
            }
            int made = 0;
            if (what.rate == what.fileRate)
            {
                if (count <= 0)
                    return 0;
                for (int c = 0; c < 2; ++c)
                {
                    out[(size_t) c].resize ((size_t) count);
                    std::copy_n (in[(size_t) c].data(), count, out[(size_t) c].data());
                }
                made = count;
            }
            else
            {
                made = convert (count);
                if (made < 0)
                    return -1;
                if (made == 0 && count <= 0)
                    return 0;
            }
            const auto dropped = (int) std::min<int64_t> (skip, made);
            skip -= dropped;
            readyFrom = dropped;
            readyTo = made;
            if (readyFrom < readyTo)
                return readyTo - readyFrom;
        }
    }

    // Both channels through their converters; an empty input tells the end, after which each
    // gives what it still holds.
    int convert (int count)
    {
        const auto room = (size_t) (std::ceil ((double) chunkFrames * what.rate / what.fileRate) + 256.0);
        std::array<size_t, 2> given {};
        for (size_t c = 0; c < 2; ++c)
        {
            out[c].resize (room);
            size_t used = 0;
            const auto error = soxr_process (converters[c].get(), count > 0 ? in[c].data() : nullptr, (size_t) std::max (0, count),
                                             &used, out[c].data(), room, &given[c]);
            if (error != nullptr || (count > 0 && used != (size_t) count))
                return -1;
        }
        return (int) std::min (given[0], given[1]);
    }

    std::unique_ptr<juce::AudioFormatReader> reader;
    StereoFrames frames;
    const StreamSource::Description what;
    std::array<Converter, 2> converters;
    // The next file frame to decode; the stream frame the next frame given is.
    int64_t filePos = 0;
    int64_t position = 0;
    // Frames still to drop before the first one wanted.
    int64_t skip = 0;
    std::array<std::vector<float>, 2> in, out;
    int readyFrom = 0, readyTo = 0;
};
} // namespace

std::unique_ptr<StreamReader> openFileStream (juce::AudioFormatManager& formats, const StreamSource& source,
                                              int64_t fromFrame)
{
    const auto& what = source.description();
    if (! (FileStamp::of (what.file) == what.stamp))
        return nullptr;
    return openFileStream (openAudioFile (formats, what.file), source, fromFrame);
}

std::unique_ptr<StreamReader> openFileStream (std::unique_ptr<juce::AudioFormatReader> reader, const StreamSource& source,
                                              int64_t fromFrame)
{
    const auto& what = source.description();
    if (reader == nullptr || reader->sampleRate != what.fileRate)
        return nullptr;
    auto stream = std::make_unique<FileStream> (std::move (reader), what, std::clamp<int64_t> (fromFrame, 0, what.frames));
    return stream->isReady() ? std::move (stream) : nullptr;
}
} // namespace qn
