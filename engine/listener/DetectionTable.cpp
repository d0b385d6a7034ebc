#include "engine/listener/DetectionTable.h"

namespace qn
{
bool appendDetection (MeasureTable& table, int32_t run, uint32_t click, int64_t timeNanos,
                      float levelDb, uint32_t clock) noexcept QN_NONBLOCKING
{
    auto index = table.count.load();
    do
    {
        // A count out of range (another program's garbage) leaves nothing to take.
        if (index < 0 || index >= MeasureTable::maxEntries)
            return false;
    } while (! table.count.compare_exchange_weak (index, index + 1));

    auto& entry = table.entries[index];
    // Whatever the entry held before belongs to an earlier run: its id is cleared first, so
    // that no reader takes the new fields for the old run's or the old ones for this run's.
    entry.id.store (0);
    entry.click.store (click);
    entry.time.store (timeNanos);
    entry.level.store (levelDb);
    entry.clock.store (clock);
    entry.id.store (run);
    return true;
}
} // namespace qn
