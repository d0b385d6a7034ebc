#include "engine/stream/StreamSlot.h"

#include <algorithm>

namespace qn
{
namespace
{
constexpr int storedFrames = StreamSlot::blockFrames + 2;
constexpr uint64_t blockMask = 0xffffffffffull;
} // namespace

StreamSlot::StreamSlot() : memory (new float[(size_t) ringBlocks * 2 * storedFrames])
{
    for (size_t b = 0; b < ring.size(); ++b)
    {
        ring[b].left = memory.get() + b * 2 * storedFrames;
        ring[b].right = ring[b].left + storedFrames;
    }
}

StreamSlot::Lap StreamSlot::Lap::of (const StreamSource::Description& what, int64_t first, int64_t end) noexcept
{
    Lap l;
    l.head = what.head;
    l.end = end < 0 ? what.frames : std::clamp<int64_t> (end, 1, what.frames);
    l.first = std::clamp<int64_t> (first, 0, l.end - 1);
    l.firstBlock = std::max<int64_t> (0, l.first - l.head) / blockFrames;
    const auto endBlock = (std::max<int64_t> (0, l.end - l.head) + blockFrames - 1) / blockFrames;
    l.blocks = std::max<int64_t> (1, endBlock - l.firstBlock);
    l.resident = l.blocks <= ringBlocks / 2;
    return l;
}

int64_t StreamSlot::Lap::blockOf (int64_t frame, int64_t lapNumber) const noexcept
{
    return (resident ? 0 : lapNumber * blocks) + std::max<int64_t> (0, std::max<int64_t> (0, frame - head) / blockFrames - firstBlock);
}

int64_t StreamSlot::Lap::firstFrame (int64_t block) const noexcept
{
    return head + (firstBlock + block % blocks) * blockFrames;
}

void StreamSlot::publish (const StreamSource* source, int64_t from, int64_t first, int64_t end) noexcept QN_NONBLOCKING
{
    ++generation;
    wanted.store (source, std::memory_order_relaxed);
    wantedFrom.store (from, std::memory_order_relaxed);
    wantedFirst.store (first, std::memory_order_relaxed);
    wantedEnd.store (end, std::memory_order_relaxed);
    request.store (generation, std::memory_order_release);
}

void StreamSlot::start (const StreamSource& source, int64_t from, int64_t lapFirst, int64_t lapEnd) noexcept QN_NONBLOCKING
{
    playing = &source;
    playLap = Lap::of (source.description(), lapFirst, lapEnd);
    lap = 0;
    publish (playing, from, lapFirst, lapEnd);
    consumed.store (stampOf (generation, playLap.blockOf (from, 0)), std::memory_order_release);
}

void StreamSlot::stop() noexcept QN_NONBLOCKING
{
    if (playing == nullptr)
        return;
    playing = nullptr;
    publish (nullptr, 0, 0, -1);
}

void StreamSlot::wrapped() noexcept QN_NONBLOCKING
{
    ++lap;
}

bool StreamSlot::piece (int64_t frame, Piece& out) const noexcept QN_NONBLOCKING
{
    if (playing == nullptr)
        return false;
    const auto& what = playing->description();
    const auto block = playLap.blockOf (frame, lap);
    const auto& b = ring[(size_t) (block % ringBlocks)];
    if (b.stamp.load (std::memory_order_acquire) != stampOf (generation, block))
        return false;
    out.left = b.left;
    out.right = b.right;
    out.first = playLap.firstFrame (block);
    out.end = std::min<int64_t> (out.first + blockFrames, what.frames);
    return true;
}

bool StreamSlot::holds (int64_t from, int64_t count, bool loop) const noexcept QN_NONBLOCKING
{
    if (playing == nullptr || fault() != Fault::none)
        return true;
    const auto& l = playLap;
    auto lapNow = lap;
    for (auto frame = from; count > 0;)
    {
        if (frame >= l.end)
        {
            if (! loop)
                return true;
            frame -= l.end - l.first;
            ++lapNow;
        }
        auto end = l.head;
        if (frame >= l.head)
        {
            const auto block = l.blockOf (frame, lapNow);
            if (ring[(size_t) (block % ringBlocks)].stamp.load (std::memory_order_acquire) != stampOf (generation, block))
                return false;
            end = l.firstFrame (block) + blockFrames;
        }
        const auto n = std::max<int64_t> (1, std::min (count, std::min (end, l.end) - frame));
        frame += n;
        count -= n;
    }
    return true;
}

void StreamSlot::reached (int64_t frame) noexcept QN_NONBLOCKING
{
    if (playing == nullptr)
        return;
    consumed.store (stampOf (generation, playLap.blockOf (frame, lap)), std::memory_order_release);
}

StreamSlot::Fault StreamSlot::fault() const noexcept QN_NONBLOCKING
{
    const auto f = failure.load (std::memory_order_acquire);
    return (uint32_t) (f >> 8) == generation && playing != nullptr ? (Fault) (f & 0xff) : Fault::none;
}

void StreamSlot::failWith (const StreamSource::Description& what)
{
    const auto how = what.file.existsAsFile() ? Fault::changed : Fault::missing;
    failure.store (((uint64_t) served << 8) | (uint64_t) how, std::memory_order_release);
    reader.reset();
    current.reset();
}

bool StreamSlot::service (const StreamOpener& open)
{
    const auto asked = request.load (std::memory_order_acquire);
    if (asked != served)
    {
        const auto* address = wanted.load (std::memory_order_relaxed);
        const auto from = wantedFrom.load (std::memory_order_relaxed);
        const auto first = wantedFirst.load (std::memory_order_relaxed);
        const auto end = wantedEnd.load (std::memory_order_relaxed);
        // A request changed while it was read is taken next time, whole.
        if (request.load (std::memory_order_acquire) != asked)
            return true;
        served = asked;
        reader.reset();
        readerAt = -1;
        current = address != nullptr ? StreamSource::find (address) : nullptr;
        if (current != nullptr)
        {
            readLap = Lap::of (current->description(), first, end);
            firstBlock = nextBlock = readLap.blockOf (from, 0);
            lastFilled = -1;
        }
        return true;
    }
    if (current == nullptr)
        return false;

    const auto& what = current->description();
    const auto seen = consumed.load (std::memory_order_acquire);
    auto at = (uint32_t) (seen >> 40) == (served & 0xffffff) ? (int64_t) (seen & blockMask) : firstBlock;
    at = std::max (at, firstBlock);
    const auto looping = loops.load (std::memory_order_relaxed);
    if (readLap.resident)
    {
        // Each of the lap's blocks once: from the start's on, then (for a loop) those before it.
        if (nextBlock >= firstBlock + readLap.blocks || (nextBlock >= readLap.blocks && ! looping))
            return false;
    }
    else if (nextBlock >= at + ringBlocks)
        return false;
    // The next lap only for a voice that loops (it may be switched on while it plays).
    else if (nextBlock > 0 && nextBlock % readLap.blocks == 0 && ! looping)
        return false;
    try
    {
        if (fill (readLap.resident ? nextBlock % readLap.blocks : nextBlock, open))
            ++nextBlock;
    }
    catch (...)
    {
        // A reader that throws (a decoder's fault, memory) ends the stream as a file that
        // cannot be read does.
        failWith (what);
    }
    return true;
}

bool StreamSlot::fill (int64_t block, const StreamOpener& open)
{
    const auto& what = current->description();
    const auto first = readLap.firstFrame (block);
    auto& b = ring[(size_t) (block % ringBlocks)];

    // Reading on from the block before, whose last two frames are this block's first two.
    int from = 0;
    if (readerAt == first + 2 && lastFilled == block - 1 && block % readLap.blocks != 0)
    {
        const auto& before = ring[(size_t) ((block - 1) % ringBlocks)];
        std::copy_n (before.left + blockFrames, 2, b.left);
        std::copy_n (before.right + blockFrames, 2, b.right);
        from = 2;
    }
    else if (readerAt != first)
    {
        reader = open (*current, first);
        if (reader == nullptr)
        {
            failWith (what);
            return false;
        }
        readerAt = first;
    }
    const auto sound = (int) std::clamp<int64_t> (what.frames - (first + from), 0, storedFrames - from);
    const auto got = sound > 0 ? reader->read (b.left + from, b.right + from, sound) : 0;
    if (got < 0)
    {
        failWith (what);
        return false;
    }
    // After the end of the sound, the zeros a whole sample keeps after its last frame.
    std::fill (b.left + from + got, b.left + storedFrames, 0.0f);
    std::fill (b.right + from + got, b.right + storedFrames, 0.0f);
    readerAt = first + from + got;
    lastFilled = block;
    b.stamp.store (stampOf (served, block), std::memory_order_release);
    return true;
}
} // namespace qn
