/*
 * Fixes the memory layout of a trigger file and a measurement table so that separately built
 * programs can map the same bytes. The structs hold atomics in place, and the assertions stop the
 * build if a size or a checked offset moves. Atomicity covers one field at a time: fields read
 * together may come from different writes.
 */
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Byte layouts of the two files shared with other programs (little-endian, no padding).
// Every field is read and written by single atomic accesses of its own width.
namespace qn
{
template <typename T>
using Shared = std::atomic<T>;

struct TriggerFile
{
    static constexpr const char* fileName = "trigger_v1.bin";
    static constexpr int slots = 4;

    Shared<int32_t> active[slots];
    Shared<uint32_t> stamp[slots];
};

struct MeasureEntry
{
    Shared<int32_t> id;
    Shared<uint32_t> click;
    Shared<int64_t> time;
    Shared<float> level;
    // Names the four bytes that alignment to the 8-byte time would otherwise add as padding,
    // keeping entries 24 bytes apart.
    uint32_t reserved;
};

struct MeasureTable
{
    static constexpr const char* fileName = "measure_v1.bin";
    static constexpr int maxEntries = 64;

    Shared<int32_t> run;
    Shared<int32_t> sent;
    Shared<uint32_t> runBeat;
    Shared<int32_t> count;
    MeasureEntry entries[maxEntries];
    Shared<float> delayMs;
    Shared<int32_t> present;
    Shared<uint32_t> beat;
    uint32_t reserved;
};

// An atomic that falls back on a lock would use one private to its process, which gives no
// protection against another program.
static_assert (Shared<int32_t>::is_always_lock_free && Shared<int64_t>::is_always_lock_free
               && Shared<float>::is_always_lock_free && Shared<uint32_t>::is_always_lock_free);
static_assert (sizeof (Shared<int64_t>) == 8 && sizeof (Shared<float>) == 4);

static_assert (sizeof (TriggerFile) == 32);
static_assert (offsetof (TriggerFile, stamp) == 16);

static_assert (sizeof (MeasureEntry) == 24);
static_assert (offsetof (MeasureEntry, click) == 4);
static_assert (offsetof (MeasureEntry, time) == 8);
static_assert (offsetof (MeasureEntry, level) == 16);

// 16 bytes of leading fields, 64 entries of 24 bytes (1536) and 16 bytes of trailing fields make
// 1568, so changing maxEntries moves delayMs and all after it.
static_assert (sizeof (MeasureTable) == 1568);
static_assert (offsetof (MeasureTable, sent) == 4);
static_assert (offsetof (MeasureTable, runBeat) == 8);
static_assert (offsetof (MeasureTable, count) == 12);
static_assert (offsetof (MeasureTable, entries) == 16);
static_assert (offsetof (MeasureTable, delayMs) == 1552);
static_assert (offsetof (MeasureTable, present) == 1556);
static_assert (offsetof (MeasureTable, beat) == 1560);
} // namespace qn
