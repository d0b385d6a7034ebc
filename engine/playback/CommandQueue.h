#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "engine/Realtime.h"
#include "engine/playback/PadCommand.h"

namespace qn
{
// The pads' commands on their way to the audio thread, in the order they were made, from any
// number of threads (the window, the OSC and remote servers, the audio thread's own MIDI).
// Fixed size and lock-free: push never waits and never allocates, and says false when the
// queue is full. Any thread: push. Audio thread: pop.
class CommandQueue
{
public:
    static constexpr size_t capacity = 256;

    CommandQueue() noexcept;

    bool push (PadCommand command) noexcept QN_NONBLOCKING;
    // The oldest command, when one has been pushed completely.
    bool pop (PadCommand& command) noexcept QN_NONBLOCKING;

private:
    static_assert ((capacity & (capacity - 1)) == 0, "a power of two, for the index mask");

    // Each cell's sequence tells whose turn it is: a writer's when it equals the writer's
    // position, the reader's when it is one past it.
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        PadCommand command;
    };

    std::array<Cell, capacity> cells;
    alignas (64) std::atomic<size_t> writePos { 0 };
    alignas (64) size_t readPos = 0;
};
} // namespace qn
