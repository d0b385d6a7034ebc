#include "engine/stream/DiskStreamer.h"

#include "engine/decode/AudioFormats.h"
#include "engine/stream/FileStream.h"

#include <algorithm>

namespace qn
{
namespace
{
// How long the thread sleeps when no voice needs a block: a block lasts 170 ms at 48 kHz and
// each voice has sixteen in hand, so this is far within what a voice can wait. With no long
// file playing anywhere it sleeps longer: a fire has its head's five seconds in hand (unless
// it starts at a point past them).
constexpr int idleMs = 2;
constexpr int restingMs = 50;
} // namespace

StreamSlots::StreamSlots (StreamOpener open) : opener (std::move (open)), streamer (DiskStreamer::shared())
{
    if (! opener)
        opener = [s = streamer.get()] (const StreamSource& source, int64_t from) { return s->openFile (source, from); };
    streamer->add (*this);
}

StreamSlots::~StreamSlots()
{
    streamer->remove (*this);
}

std::shared_ptr<DiskStreamer> DiskStreamer::shared()
{
    static std::mutex made;
    static std::weak_ptr<DiskStreamer> current;
    const std::scoped_lock hold (made);
    auto streamer = current.lock();
    if (streamer == nullptr)
    {
        streamer.reset (new DiskStreamer());
        current = streamer;
    }
    return streamer;
}

DiskStreamer::DiskStreamer() : juce::Thread (threadName)
{
    registerAudioFormats (formats);
    startThread();
}

DiskStreamer::~DiskStreamer()
{
    signalThreadShouldExit();
    changed.signal();
    stopThread (-1);
}

void DiskStreamer::add (StreamSlots& slots)
{
    const std::scoped_lock hold (lock);
    groups.push_back (&slots);
    changed.signal();
}

void DiskStreamer::remove (StreamSlots& slots)
{
    const std::scoped_lock hold (lock);
    groups.erase (std::remove (groups.begin(), groups.end(), &slots), groups.end());
}

std::unique_ptr<StreamReader> DiskStreamer::openFile (const StreamSource& source, int64_t from)
{
    return openFileStream (formats, source, from);
}

void DiskStreamer::run()
{
    while (! threadShouldExit())
    {
        bool worked = false, streaming = false;
        {
            const std::scoped_lock hold (lock);
            // A block for each voice that needs one, in turn, so that no voice waits for
            // another's whole ring.
            for (auto* group : groups)
            {
                streaming = streaming || group->lateStarts.load (std::memory_order_relaxed) > 0;
                for (auto& slot : group->slots)
                {
                    worked = slot.service (group->opener) || worked;
                    streaming = streaming || slot.isActive();
                }
            }
        }
        if (! worked)
            changed.wait (streaming ? idleMs : restingMs);
    }
}
} // namespace qn
