#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Realtime.h"
#include "engine/stream/StreamReader.h"
#include "engine/stream/StreamSource.h"

namespace qn
{
// One voice's way to a long file: a ring of blocks that the disk thread fills with the frames
// after the head, in play order (a looping voice's next lap after the lap's end), and that the
// audio thread reads without waiting. A lap is the part of the sound the voice plays (all of
// it, or a trimmed range); its blocks are those of the file's blocks after the head that hold
// a frame of it. Block q of a stream holds the frames of its lap's block q % blocksPerLap, and
// two frames more (the next block's first, or the zeros after the end), so that a voice
// reading a frame and the one after it never leaves the block.
//
// Audio thread: start, stop, wrapped, setLoop, piece, reached, and the reports' writers.
// Disk thread: service. Any thread: the reports. The ring is allocated once, with the slot.
class StreamSlot
{
public:
    static constexpr int blockFrames = 8192;
    static constexpr int ringBlocks = 16;

    enum class Fault : int { none, changed, missing };

    // Frames [first, end) of the stream, readable two frames further.
    struct Piece
    {
        const float* left = nullptr;
        const float* right = nullptr;
        int64_t first = 0;
        int64_t end = 0;
    };

    StreamSlot();

    // audio thread
    // Plays the source from the frame `from` on (its first lap), in laps of the frames
    // [lapFirst, lapEnd) (lapEnd past the head; negative: to the sound's end).
    void start (const StreamSource& source, int64_t from, int64_t lapFirst = 0, int64_t lapEnd = -1) noexcept QN_NONBLOCKING;
    void stop() noexcept QN_NONBLOCKING;
    // The voice went back to the start of its sound: the next lap is read from now on.
    void wrapped() noexcept QN_NONBLOCKING;
    void setLoop (bool loop) noexcept QN_NONBLOCKING { loops.store (loop, std::memory_order_relaxed); }
    // The block holding the frame (past the head) in this lap; false while it is not read yet.
    bool piece (int64_t frame, Piece& out) const noexcept QN_NONBLOCKING;
    // Whether the frames [from, from + count) are in hand: in the head, or read (past the lap's
    // end of a voice that loops, the next lap's).
    bool holds (int64_t from, int64_t count, bool loop) const noexcept QN_NONBLOCKING;
    // The voice reads at this frame now: blocks before it may be read over.
    void reached (int64_t frame) noexcept QN_NONBLOCKING;
    void addStarved (int frames) noexcept QN_NONBLOCKING { starved.fetch_add (frames, std::memory_order_relaxed); }
    bool isStreaming() const noexcept { return playing != nullptr; }

    // The fault that ended this stream (a file gone or changed while it played).
    Fault fault() const noexcept QN_NONBLOCKING;

    // any thread
    // Frames the voice had to play as silence because the disk had not read them yet.
    int64_t starvedFrames() const noexcept { return starved.load (std::memory_order_relaxed); }

    // disk thread: reads one block where one is due; true when it did some work.
    bool service (const StreamOpener& open);
    // disk thread: whether the slot has a stream to read for (or a request to take).
    bool isActive() const noexcept { return current != nullptr || request.load (std::memory_order_relaxed) != served; }

private:
    struct Block
    {
        std::atomic<uint64_t> stamp { 0 };
        float* left = nullptr;
        float* right = nullptr;
    };

    // The frames a lap plays, and the file's blocks after the head that hold them. A lap of
    // at most half the ring stays in it: every lap reads the same blocks, read once, so that
    // a short loop past the head costs the disk nothing after its first lap.
    struct Lap
    {
        int64_t head = 0, first = 0, end = 0;
        int64_t firstBlock = 0, blocks = 1;
        bool resident = false;

        static Lap of (const StreamSource::Description& what, int64_t first, int64_t end) noexcept;
        // The stream's block that holds the frame in lap `lap`.
        int64_t blockOf (int64_t frame, int64_t lap) const noexcept;
        // The first frame of the stream's block q.
        int64_t firstFrame (int64_t block) const noexcept;
    };

    static uint64_t stampOf (uint32_t generation, int64_t block) noexcept
    {
        return ((uint64_t) (generation & 0xffffff) << 40) | ((uint64_t) block & 0xffffffffffull);
    }
    void publish (const StreamSource* source, int64_t from, int64_t first, int64_t end) noexcept QN_NONBLOCKING;
    bool fill (int64_t block, const StreamOpener& open);
    void failWith (const StreamSource::Description& what);

    // Not touched until the disk thread writes it: a slot that never streams takes no resident
    // memory (only its address space).
    std::unique_ptr<float[]> memory;
    std::array<Block, ringBlocks> ring;

    // Written by the audio thread: what to read, stamped with a generation that each start
    // and stop moves on (the disk thread reads it twice to see a consistent request).
    std::atomic<uint32_t> request { 0 };
    std::atomic<const StreamSource*> wanted { nullptr };
    std::atomic<int64_t> wantedFrom { 0 };
    std::atomic<int64_t> wantedFirst { 0 };
    std::atomic<int64_t> wantedEnd { 0 };
    std::atomic<uint64_t> consumed { 0 };
    std::atomic<bool> loops { false };
    // The generation that failed, and how (its low byte).
    std::atomic<uint64_t> failure { 0 };
    std::atomic<int64_t> starved { 0 };

    // audio thread only
    uint32_t generation = 0;
    const StreamSource* playing = nullptr;
    Lap playLap;
    int64_t lap = 0;

    // disk thread only
    uint32_t served = 0;
    std::shared_ptr<const StreamSource> current;
    std::unique_ptr<StreamReader> reader;
    Lap readLap;
    int64_t firstBlock = 0, nextBlock = 0;
    // The block the disk thread wrote last for this request (-1: none yet).
    int64_t lastFilled = -1;
    // Where the reader is (a stream frame), and whether the two frames before it are the
    // previous block's last two.
    int64_t readerAt = -1;
};
} // namespace qn
