// The measure table as a listener (or anything else) may have written it: 1568 arbitrary
// bytes, with the run id and the click times taken from the input's head.
#include <array>
#include <cstring>

#include "engine/measure/MeasureEvaluation.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr size_t head = sizeof (int32_t) + 5 * sizeof (int64_t);
    if (size < head)
        return 0;

    int32_t runId = 0;
    std::array<int64_t, 5> clickTimes {};
    std::memcpy (&runId, data, sizeof runId);
    std::memcpy (clickTimes.data(), data + sizeof runId, sizeof clickTimes);

    alignas (qn::MeasureTable) unsigned char bytes[sizeof (qn::MeasureTable)] = {};
    std::memcpy (bytes, data + head, std::min (size - head, sizeof bytes));
    const auto* table = reinterpret_cast<const qn::MeasureTable*> (bytes);

    const auto text = qn::evaluateRun (table, runId, clickTimes).text();
    return text.isEmpty() ? 1 : 0;
}
