#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qn
{
class StreamSource;

// A long file's frames in play order, at the rate its pad plays it, from a frame on. The disk
// thread's only way to a file: tests put a slow, failing or stalling one in its place.
// One thread at a time, never the audio thread.
class StreamReader
{
public:
    virtual ~StreamReader() = default;

    // The next `frames` frames into the two channels. Fewer (none included) only where the
    // sound has ended; the rest is left as it was. -1 when the file can no longer be read as it
    // was (gone, cut, rewritten, unreadable): the stream is over.
    virtual int read (float* left, float* right, int frames) = 0;
};

// Opens the source for reading from `fromFrame` (at the rate it plays at); null when the file
// is gone, has changed, or cannot be read.
using StreamOpener = std::function<std::unique_ptr<StreamReader> (const StreamSource& source, int64_t fromFrame)>;
} // namespace qn
