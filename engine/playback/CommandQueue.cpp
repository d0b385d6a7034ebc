#include "engine/playback/CommandQueue.h"

#include <cstdint>

namespace qn
{
CommandQueue::CommandQueue() noexcept
{
    for (size_t i = 0; i < capacity; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);
}

bool CommandQueue::push (PadCommand command) noexcept QN_NONBLOCKING
{
    auto pos = writePos.load (std::memory_order_relaxed);
    for (;;)
    {
        auto& cell = cells[pos & (capacity - 1)];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto turn = (intptr_t) sequence - (intptr_t) pos;
        if (turn == 0)
        {
            if (writePos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
            {
                cell.command = command;
                cell.sequence.store (pos + 1, std::memory_order_release);
                return true;
            }
        }
        else if (turn < 0)
            return false;  // the reader has not taken this cell's last command yet: full
        else
            pos = writePos.load (std::memory_order_relaxed);
    }
}

bool CommandQueue::pop (PadCommand& command) noexcept QN_NONBLOCKING
{
    auto& cell = cells[readPos & (capacity - 1)];
    if (cell.sequence.load (std::memory_order_acquire) != readPos + 1)
        return false;
    command = cell.command;
    cell.sequence.store (readPos + capacity, std::memory_order_release);
    ++readPos;
    return true;
}
} // namespace qn
