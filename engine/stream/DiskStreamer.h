#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/pads/Sample.h"
#include "engine/stream/StreamSlot.h"

namespace qn
{
class DiskStreamer;

// A processor's voices' slots, two for each voice (the second takes over a stream at another
// rate while the first plays on), served by the process's disk thread from their making to
// their end. Made and ended on the message thread (or the host's); the slots themselves
// are the audio thread's (see StreamSlot).
class StreamSlots
{
public:
    // Files are read through `open`; by default, the files themselves.
    explicit StreamSlots (StreamOpener open = {});
    // Waits for the disk thread's pass over the slots to end.
    ~StreamSlots();

    StreamSlot& operator[] (size_t i) noexcept { return slots[i]; }
    const StreamSlot& operator[] (size_t i) const noexcept { return slots[i]; }

    // Any thread but the audio thread: one pad more (or fewer) of these slots may start at a
    // point past (or at the end of) its head, whose first frames then come from disk: while
    // one may, the disk thread stays awake between its passes, as it does while a long file
    // plays.
    void countLateStarts (int more) noexcept { lateStarts.fetch_add (more, std::memory_order_relaxed); }

private:
    friend class DiskStreamer;

    std::array<StreamSlot, 2 * numPads> slots;
    StreamOpener opener;
    std::atomic<int> lateStarts { 0 };
    std::shared_ptr<DiskStreamer> streamer;

    JUCE_DECLARE_NON_COPYABLE (StreamSlots)
};

// The process's disk thread: it reads ahead, block by block, for every sounding voice of every
// processor, taking them in turn, and sleeps a few milliseconds when none needs a block. It
// lives while a processor does.
class DiskStreamer : private juce::Thread
{
public:
    static std::shared_ptr<DiskStreamer> shared();
    ~DiskStreamer() override;

    // The thread's name, for tests that count a process's threads.
    static constexpr const char* threadName = "QN disk";

    void add (StreamSlots& slots);
    void remove (StreamSlots& slots);
    // Opens a source's file for reading through this thread's own formats.
    std::unique_ptr<StreamReader> openFile (const StreamSource& source, int64_t from);

private:
    DiskStreamer();
    void run() override;

    std::mutex lock;
    std::vector<StreamSlots*> groups;
    juce::AudioFormatManager formats;
    juce::WaitableEvent changed;
};
} // namespace qn
