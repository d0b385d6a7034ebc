#pragma once

#include <cstdint>

namespace qn
{
// Tells when an open audio output has stopped asking for blocks: an ALSA device's thread ends
// without a word when its card is pulled, and the window would go on lighting pads nobody
// hears. Fed the count of blocks played so far and the time; message thread only.
class OutputWatch
{
public:
    // A healthy device asks for a block every few milliseconds, and a slow one (8192 frames at
    // 22.05 kHz) at least every 372 ms; a second with none is a device that is gone.
    static constexpr double silentMs = 1000.0;

    // True once blocks that were coming have stopped for silentMs. The first look after
    // watching starts (no device open before, or one that reports its own failures) only
    // takes the count.
    bool stalled (uint64_t blocksPlayed, double nowMs, bool watching)
    {
        if (! watching)
        {
            looked = false;
            return false;
        }
        if (! looked || blocksPlayed != lastBlocks)
        {
            flowed = looked;
            looked = true;
            lastBlocks = blocksPlayed;
            lastChangeMs = nowMs;
            return false;
        }
        return flowed && nowMs - lastChangeMs >= silentMs;
    }

private:
    uint64_t lastBlocks = 0;
    double lastChangeMs = 0.0;
    bool looked = false;
    bool flowed = false;
};
} // namespace qn
