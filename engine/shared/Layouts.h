#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Byte layouts of the files shared with other programs (little-endian, no padding).
// Every field is read and written by single atomic accesses of its own width.
namespace qn
{
template <typename T>
using Shared = std::atomic<T>;

// The automixer trigger: one slot per group (A to D). A player holds its group's slot while
// a pad that may trigger sounds; Link ducks its channel while the slot it follows is held.
struct TriggerFile
{
    static constexpr const char* fileName = "trigger_v1.bin";
    static constexpr int slots = 4;

    Shared<int32_t> active[slots];     // 1 while held, 0 when let go
    Shared<uint32_t> stamp[slots];     // millisecond counter at the holder's latest block
};

// One click a listener heard.
struct MeasureEntry
{
    Shared<int32_t> id;                // the run it belongs to
    Shared<uint32_t> click;            // which click of the run, from 1
    Shared<int64_t> time;              // when it was heard, in steady-clock nanoseconds
    Shared<float> level;               // its peak, in dB
    // What the listener says of its clock (see DetectionClock); 0 from a listener that says
    // nothing, whose times are taken as they are.
    Shared<uint32_t> clock;
};

// The measurement's meeting place: the player that measures announces its run and the clicks
// it sent; listeners append what they heard.
struct MeasureTable
{
    static constexpr const char* fileName = "measure_v1.bin";
    static constexpr int maxEntries = 64;

    Shared<int32_t> run;               // the latest run's id; 0 before any
    Shared<int32_t> sent;              // clicks of that run sent so far
    Shared<uint32_t> runBeat;          // millisecond counter, rewritten in every block of the run
    Shared<int32_t> count;             // entries written; listeners claim the next one by adding 1
    MeasureEntry entries[maxEntries];
    Shared<float> delayMs;             // the player's Main delay ("delay" + "fine") now, in ms
    Shared<int32_t> present;           // 1 while a player is there to measure
    Shared<uint32_t> beat;             // millisecond counter, rewritten in every block of any player
    uint32_t reserved;
};

// The blocks of the player whose run is in progress, so that a listener can date what it hears
// in the player's own frames: written in every block by the player that started the table's
// latest run, under a sequence count that is odd while it writes.
struct CycleFile
{
    static constexpr const char* fileName = "cycle_v1.bin";

    Shared<uint32_t> sequence;
    Shared<int32_t> run;               // the measure table's run this player started
    Shared<int64_t> readingNanos;      // steady clock read as its latest block came
    Shared<int64_t> blockFrame;        // that block's first frame, counted since it started
    Shared<double> lineOrigin;         // seconds on the steady clock of its frame 0, by its run's line
    Shared<int32_t> blockFrames;       // that block's length
    Shared<uint32_t> discontinuities;  // how often its count of frames lost step with the host's
    Shared<double> rate;
    Shared<uint32_t> beat;             // millisecond counter at the write
    Shared<uint32_t> hostKey;          // the host's key of that block's cycle (HostCycleKey.h); 0: none
};

static_assert (Shared<int32_t>::is_always_lock_free && Shared<int64_t>::is_always_lock_free
               && Shared<float>::is_always_lock_free && Shared<uint32_t>::is_always_lock_free
               && Shared<double>::is_always_lock_free);
static_assert (sizeof (Shared<int64_t>) == 8 && sizeof (Shared<float>) == 4);

static_assert (sizeof (TriggerFile) == 32);
static_assert (offsetof (TriggerFile, stamp) == 16);

static_assert (sizeof (MeasureEntry) == 24);
static_assert (offsetof (MeasureEntry, click) == 4);
static_assert (offsetof (MeasureEntry, time) == 8);
static_assert (offsetof (MeasureEntry, level) == 16);
static_assert (offsetof (MeasureEntry, clock) == 20);

static_assert (sizeof (CycleFile) == 56);
static_assert (offsetof (CycleFile, run) == 4);
static_assert (offsetof (CycleFile, readingNanos) == 8);
static_assert (offsetof (CycleFile, blockFrame) == 16);
static_assert (offsetof (CycleFile, lineOrigin) == 24);
static_assert (offsetof (CycleFile, blockFrames) == 32);
static_assert (offsetof (CycleFile, discontinuities) == 36);
static_assert (offsetof (CycleFile, rate) == 40);
static_assert (offsetof (CycleFile, beat) == 48);
static_assert (offsetof (CycleFile, hostKey) == 52);
} // namespace qn
