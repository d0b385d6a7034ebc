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

int64_t StreamSlot::lapBlocks (const StreamSource::Description& what) noexcept
{
    return std::max<int64_t> (1, (what.frames - what.head + blockFrames - 1) / blockFrames);
}

int64_t StreamSlot::blockOf (const StreamSource::Description& what, int64_t frame, int64_t lap) noexcept
{
    return lap * lapBlocks (what) + std::max<int64_t> (0, frame - what.head) / blockFrames;
}

void StreamSlot::publish (const StreamSource* source, int64_t from) noexcept QN_NONBLOCKING
{
    ++generation;
    wanted.store (source, std::memory_order_relaxed);
    wantedFrom.store (from, std::memory_order_relaxed);
    request.store (generation, std::memory_order_release);
}

void StreamSlot::start (const StreamSource& source, int64_t from) noexcept QN_NONBLOCKING
{
    playing = &source;
    lap = 0;
    publish (playing, from);
    consumed.store (stampOf (generation, blockOf (source.description(), from, 0)), std::memory_order_release);
}

void StreamSlot::stop() noexcept QN_NONBLOCKING
{
    if (playing == nullptr)
        return;
    playing = nullptr;
    publish (nullptr, 0);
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
    const auto block = blockOf (what, frame, lap);
    const auto& b = ring[(size_t) (block % ringBlocks)];
    if (b.stamp.load (std::memory_order_acquire) != stampOf (generation, block))
        return false;
    out.left = b.left;
    out.right = b.right;
    out.first = what.head + (block % lapBlocks (what)) * blockFrames;
    out.end = std::min<int64_t> (out.first + blockFrames, what.frames);
    return true;
}

bool StreamSlot::holds (int64_t from, int64_t count, bool loop) const noexcept QN_NONBLOCKING
{
    if (playing == nullptr || fault() != Fault::none)
        return true;
    const auto& what = playing->description();
    auto lapNow = lap;
    for (auto frame = from; count > 0;)
    {
        if (frame >= what.frames)
        {
            if (! loop)
                return true;
            frame -= what.frames;
            ++lapNow;
        }
        auto end = what.head;
        if (frame >= what.head)
        {
            const auto block = blockOf (what, frame, lapNow);
            if (ring[(size_t) (block % ringBlocks)].stamp.load (std::memory_order_acquire) != stampOf (generation, block))
                return false;
            end = std::min<int64_t> (what.head + (block % lapBlocks (what) + 1) * blockFrames, what.frames);
        }
        const auto n = std::min (count, end - frame);
        frame += n;
        count -= n;
    }
    return true;
}

void StreamSlot::reached (int64_t frame) noexcept QN_NONBLOCKING
{
    if (playing == nullptr)
        return;
    consumed.store (stampOf (generation, blockOf (playing->description(), frame, lap)), std::memory_order_release);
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
        // A request changed while it was read is taken next time, whole.
        if (request.load (std::memory_order_acquire) != asked)
            return true;
        served = asked;
        reader.reset();
        readerAt = -1;
        current = address != nullptr ? StreamSource::find (address) : nullptr;
        if (current != nullptr)
            firstBlock = nextBlock = blockOf (current->description(), from, 0);
        return true;
    }
    if (current == nullptr)
        return false;

    const auto& what = current->description();
    const auto seen = consumed.load (std::memory_order_acquire);
    auto at = (uint32_t) (seen >> 40) == (served & 0xffffff) ? (int64_t) (seen & blockMask) : firstBlock;
    at = std::max (at, firstBlock);
    if (nextBlock >= at + ringBlocks)
        return false;
    // The next lap only for a voice that loops (it may be switched on while it plays).
    if (nextBlock > 0 && nextBlock % lapBlocks (what) == 0 && ! loops.load (std::memory_order_relaxed))
        return false;
    try
    {
        if (fill (nextBlock, open))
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
    const auto first = what.head + (block % lapBlocks (what)) * blockFrames;
    auto& b = ring[(size_t) (block % ringBlocks)];

    // Reading on from the block before, whose last two frames are this block's first two.
    int from = 0;
    if (readerAt == first + 2 && block > firstBlock && block % lapBlocks (what) != 0)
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
    b.stamp.store (stampOf (served, block), std::memory_order_release);
    return true;
}
} // namespace qn
