#pragma once

#include <atomic>

#include "engine/Realtime.h"
#include "engine/shared/Layouts.h"

namespace qn
{
// Holds this instance's automixer slot in the shared trigger file while a pad that may
// trigger sounds; the stamp written with every block tells readers that the holder is alive.
// Audio thread: update, heldSlot. Any thread: isActive, isMapped.
class TriggerSlot
{
public:
    // A null file leaves the trigger inactive.
    explicit TriggerSlot (TriggerFile* file) noexcept : trigger (file) {}

    void update (bool wanted, int group) noexcept QN_NONBLOCKING;

    bool isActive() const noexcept { return active.load (std::memory_order_relaxed); }
    bool isMapped() const noexcept { return trigger != nullptr; }
    // The slot this instance holds, or -1.
    int heldSlot() const noexcept { return held ? slot : -1; }

private:
    TriggerFile* const trigger;
    std::atomic<bool> active { false };
    int slot = -1;
    bool held = false;
};
} // namespace qn
