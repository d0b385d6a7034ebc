#include "engine/shared/Cycles.h"

#include <cmath>

namespace qn
{
namespace
{
// A block of a million frames, ten years of frames at 1 MHz, and ten thousand years.
constexpr int32_t maxBlockFrames = 1 << 20;
constexpr int64_t maxFrame = (int64_t) 1 << 48;
constexpr double maxSeconds = 3.2e11;
} // namespace

void publishCycle (CycleFile& file, const PlayerCycle& cycle) noexcept QN_NONBLOCKING
{
    // Odd while the fields change: a reader that sees an odd count, or another count after
    // reading, knows it may have read a mixture.
    // A count left odd (a writer that died while writing) stays odd until this write is done.
    const auto writing = file.sequence.load() | 1u;
    file.sequence.store (writing);
    file.run.store (cycle.run);
    file.readingNanos.store (cycle.readingNanos);
    file.blockFrame.store (cycle.blockFrame);
    file.lineOrigin.store (cycle.lineOrigin);
    file.blockFrames.store (cycle.blockFrames);
    file.discontinuities.store (cycle.discontinuities);
    file.rate.store (cycle.rate);
    file.beat.store (cycle.beat);
    file.hostKey.store (cycle.hostKey);
    file.sequence.store (writing + 1u);
}

bool readCycle (const CycleFile& file, PlayerCycle& cycle) noexcept QN_NONBLOCKING
{
    const auto before = file.sequence.load();
    if ((before & 1u) != 0)
        return false;
    cycle.run = file.run.load();
    cycle.readingNanos = file.readingNanos.load();
    cycle.blockFrame = file.blockFrame.load();
    cycle.lineOrigin = file.lineOrigin.load();
    cycle.blockFrames = file.blockFrames.load();
    cycle.discontinuities = file.discontinuities.load();
    cycle.rate = file.rate.load();
    cycle.beat = file.beat.load();
    cycle.hostKey = file.hostKey.load();
    if (file.sequence.load() != before)
        return false;
    // Another program's garbage is no block: every value within what a player can write, so
    // that no sum of them can overflow.
    return cycle.run != 0 && cycle.blockFrames > 0 && cycle.blockFrames <= maxBlockFrames && cycle.blockFrame >= 0
           && cycle.blockFrame <= maxFrame && cycle.readingNanos >= 0 && std::isfinite (cycle.rate)
           && cycle.rate >= 1000.0 && cycle.rate <= 1.0e6 && std::isfinite (cycle.lineOrigin)
           && std::abs (cycle.lineOrigin) <= maxSeconds;
}
} // namespace qn
