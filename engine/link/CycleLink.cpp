#include "engine/link/CycleLink.h"

#include <cmath>

namespace qn
{
void publishCycle (CycleFile& file, const PlayerCycle& cycle) noexcept QN_NONBLOCKING
{
    // Odd while the fields change: a reader that sees an odd count, or another count after
    // reading, knows it may have read a mixture.
    // A count left odd (a writer that died while writing) stays odd until this write is done.
    const auto writing = file.sequence.load() | 1u;
    file.sequence.store (writing);
    file.run.store (cycle.run);
    file.blockNanos.store (cycle.blockNanos);
    file.blockFrames.store (cycle.blockFrames);
    file.discontinuities.store (cycle.discontinuities);
    file.rate.store (cycle.rate);
    file.beat.store (cycle.beat);
    file.hostTimed.store (cycle.hostTimed ? 1 : 0);
    file.sequence.store (writing + 1u);
}

bool readCycle (const CycleFile& file, PlayerCycle& cycle) noexcept QN_NONBLOCKING
{
    const auto before = file.sequence.load();
    if ((before & 1u) != 0)
        return false;
    cycle.run = file.run.load();
    cycle.blockNanos = file.blockNanos.load();
    cycle.blockFrames = file.blockFrames.load();
    cycle.discontinuities = file.discontinuities.load();
    cycle.rate = file.rate.load();
    cycle.beat = file.beat.load();
    cycle.hostTimed = file.hostTimed.load() == 1;
    if (file.sequence.load() != before)
        return false;
    // Another program's garbage is no block.
    return cycle.run != 0 && cycle.blockFrames > 0 && std::isfinite (cycle.rate) && cycle.rate >= 1000.0
           && cycle.rate <= 1.0e6;
}
} // namespace qn
