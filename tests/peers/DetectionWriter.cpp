// A listener in another process, as far as the measure table sees one: appends <entries>
// detections for the table's current run, all at once from <start ns> on the steady clock,
// so that several writers started together contend for the table. Each entry carries its
// writer and sequence number: click = <writer>, time = writer x 1e9 + sequence,
// level = sequence. Prints how many it appended.
//
// usage: detection_writer <writer> <entries> <start ns>
#include <cstdio>
#include <cstdlib>
#include <juce_core/juce_core.h>

#include "engine/listener/DetectionTable.h"
#include "engine/shared/SharedFiles.h"

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <writer> <entries> <start ns>\n", argv[0]);
        return 2;
    }
    const auto writer = (uint32_t) std::atoi (argv[1]);
    const auto entries = std::atoi (argv[2]);
    const auto start = std::atoll (argv[3]);

    auto* table = qn::measureTable();
    if (table == nullptr)
        return 1;
    const auto run = table->run.load();

    while (qn::steadyClockNanos() < start)
    {
    }
    int appended = 0;
    for (int i = 0; i < entries; ++i)
        if (qn::appendDetection (*table, run, writer, (int64_t) writer * 1'000'000'000 + i, (float) i))
            ++appended;
    std::printf ("%d\n", appended);
    return 0;
}
