// The cycle file as anything may have written it, read by Link while a run is in progress:
// each block takes the next 56 bytes of the input as the file, and the clock reading before
// them. What Link writes into the measure table must stay inside it, whatever the file says.
#include <cstring>

#include "engine/listener/Listener.h"
#include "engine/shared/ClickWave.h"
#include "engine/shared/Cycles.h"
#include "engine/shared/SharedFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
int64_t now = 0;

int64_t fuzzClock() noexcept
{
    return now;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr size_t step = sizeof (int64_t) + sizeof (qn::CycleFile);
    static qn::MeasureTable table {};
    static qn::CycleFile cycles {};
    std::memset (static_cast<void*> (&table), 0, sizeof table);
    table.run = 3;
    table.sent = 1;

    constexpr double rate = 48000.0;
    constexpr int block = 256;
    qn::Listener listener (&table, &cycles, fuzzClock);
    listener.prepare (rate);
    const auto click = qn::makeClickWave (rate);
    std::vector<float> input (block, 0.0f);

    for (size_t offset = 0, b = 0; offset + step <= size; offset += step, ++b)
    {
        std::memcpy (&now, data + offset, sizeof now);
        std::memcpy (static_cast<void*> (&cycles), data + offset + sizeof now, sizeof cycles);
        // A fresh, even-numbered block of this run, so that the garbage is read, not refused.
        cycles.sequence = cycles.sequence.load() & ~1u;
        cycles.beat = qn::millisecondCounter();
        if ((b & 1) == 0)
            cycles.run = 3;
        table.runBeat = qn::millisecondCounter();
        for (int k = 0; k < block; ++k)
            input[(size_t) k] = (b % 8 == 2 && (size_t) k < click.size()) ? click[(size_t) k] : 0.0f;
        listener.process (input.data(), block);
    }
    return table.count.load() >= 0 && table.count.load() <= qn::MeasureTable::maxEntries ? 0 : 1;
}
