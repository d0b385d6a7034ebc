#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

#include "engine/loudness/Loudness.h"

namespace qn
{
// A long file that plays from disk: what a disk thread needs to read it, at the rate its pad
// plays it. The pad's sample holds the first `head` frames (at `rate`) in memory, so that a
// fire sounds at once; the rest is read while the voice plays.
//
// Made on any thread but the audio thread, then never changed. The audio thread names a
// source to the disk thread by its address only: `find` turns the address back into the
// source, or into nothing once every holder has let go of it, so the disk thread never reads a
// source that has gone, whoever let go of it last.
class StreamSource : public std::enable_shared_from_this<StreamSource>
{
public:
    struct Description
    {
        juce::File file;
        // The file as it was when its head was read: a file that differs while it streams
        // has changed (rewritten, cut, replaced) or gone.
        FileStamp stamp;
        double fileRate = 0.0;
        int64_t fileFrames = 0;
        // The rate it plays at: the file's own, or the host's when it is converted.
        double rate = 0.0;
        // Frames at `rate`: the whole file, and the head kept in memory.
        int64_t frames = 0;
        int64_t head = 0;
    };

    static std::shared_ptr<const StreamSource> make (Description description);
    ~StreamSource();

    // Any thread but the audio thread: the source at that address while anyone holds it.
    static std::shared_ptr<const StreamSource> find (const StreamSource* address);

    const Description& description() const noexcept { return what; }
    bool isConverted() const noexcept { return what.rate != what.fileRate; }

private:
    explicit StreamSource (Description description) : what (std::move (description)) {}

    const Description what;
};
} // namespace qn
