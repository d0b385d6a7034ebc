#pragma once

#include <juce_core/juce_core.h>

#include "engine/link/SharedLayouts.h"

// The files shared with other programs, and the clocks they share. Any thread: the two files
// are mapped on first use (by the first processor's constructor); the clocks never block.
namespace qn
{
// The per-user folder of the shared files: "Quenlith" in $TMPDIR, or in /tmp. Created
// for its owner only when it does not exist.
juce::File sharedDir();

// Maps `name` in `folder` for reading and writing, shared with other processes, creating
// it as `size` zero bytes when it is absent or of another size. Returns null, leaving the
// feature that needs it inactive, when the folder or the file is a symbolic link, is not
// owned by this user, is not what it should be (a folder, a regular file), or cannot be
// mapped. A mapping is never undone: it lives as long as the process.
void* mapSharedFile (const juce::File& folder, const char* name, size_t size);

// The shared files, each mapped on first use and shared by every instance in the process.
TriggerFile* extTrigger();
MeasureTable* measureTable();
CycleFile* cycleFile();

// The system's monotonic millisecond counter (time since start-up), as every process sees it.
uint32_t millisecondCounter() noexcept;

// Whether a stamp of that counter is at most maxAgeMs old at nowMs. The counter wraps after
// 49.7 days, and the difference with it; a stamp from the future is not fresh.
inline bool isFreshStamp (uint32_t stamp, uint32_t nowMs, uint32_t maxAgeMs) noexcept
{
    return (uint32_t) (nowMs - stamp) <= maxAgeMs;
}

// The monotonic clock in nanoseconds that click times and detections share.
int64_t steadyClockNanos() noexcept;
} // namespace qn
