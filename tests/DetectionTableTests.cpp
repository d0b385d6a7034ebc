// Listeners appending detections to one measure table at once, from threads and from
// processes: every entry whole, none overwritten, none past the 64th.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "Fixtures.h"
#include "engine/listener/DetectionTable.h"
#include "engine/shared/SharedFiles.h"

namespace
{
constexpr int64_t perWriter = 1'000'000'000;

// A fresh run in the process's shared table, with every entry of an older run left in place.
qn::MeasureTable& freshRun (int32_t run)
{
    auto* table = qn::measureTable();
    EXPECT_NE (table, nullptr);
    for (auto& entry : table->entries)
    {
        entry.id = 77;
        entry.click = 9;
        entry.time = -1;
        entry.level = -1.0f;
    }
    table->run = run;
    table->count = 0;
    return *table;
}

// Checks that each entry is whole (its fields written by one writer for one sequence number)
// and that no writer's entry appears twice; returns how many each writer has.
std::map<uint32_t, int> checkEntries (const qn::MeasureTable& table, int32_t run)
{
    std::map<uint32_t, int> perWriterCount;
    std::set<int64_t> seen;
    EXPECT_EQ (table.count.load(), qn::MeasureTable::maxEntries);
    for (const auto& entry : table.entries)
    {
        const auto writer = entry.click.load();
        const auto time = entry.time.load();
        EXPECT_EQ (entry.id.load(), run);
        EXPECT_EQ (time / perWriter, (int64_t) writer) << "click and time from different writers";
        EXPECT_EQ ((int64_t) entry.level.load(), time % perWriter) << "level and time from different entries";
        EXPECT_TRUE (seen.insert (time).second) << "an entry written twice";
        ++perWriterCount[writer];
    }
    return perWriterCount;
}

TEST (DetectionTable, ThreadsAppendWholeEntriesAndNoneAfterTheLast)
{
    constexpr int writers = 4;
    constexpr int each = 40;
    auto& table = freshRun (41);

    std::atomic<bool> go { false };
    std::array<int, writers> appended {};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
    {
        threads.emplace_back ([&, w] {
            while (! go.load())
            {
            }
            for (int i = 0; i < each; ++i)
                if (qn::appendDetection (table, 41, (uint32_t) w + 1, (w + 1) * perWriter + i, (float) i))
                    ++appended[(size_t) w];
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();

    const auto counts = checkEntries (table, 41);
    int total = 0;
    for (int w = 0; w < writers; ++w)
    {
        EXPECT_EQ (counts.count ((uint32_t) w + 1) ? counts.at ((uint32_t) w + 1) : 0, appended[(size_t) w]);
        total += appended[(size_t) w];
    }
    EXPECT_EQ (total, qn::MeasureTable::maxEntries) << "the rest were refused";
}

TEST (DetectionTable, ProcessesAppendWholeEntriesAndNoneAfterTheLast)
{
    auto& table = freshRun (52);
    // Both start at the same moment, a little after both processes are up.
    const auto start = qn::steadyClockNanos() + 300'000'000;
    juce::ChildProcess first, second;
    // Standard output only: the framework greets on standard error.
    ASSERT_TRUE (first.start (juce::StringArray { QN_DETECTION_WRITER, "1", "40", juce::String (start) },
                              juce::ChildProcess::wantStdOut));
    ASSERT_TRUE (second.start (juce::StringArray { QN_DETECTION_WRITER, "2", "40", juce::String (start) },
                               juce::ChildProcess::wantStdOut));
    const auto appendedFirst = first.readAllProcessOutput().trim().getIntValue();
    const auto appendedSecond = second.readAllProcessOutput().trim().getIntValue();

    const auto counts = checkEntries (table, 52);
    EXPECT_EQ (appendedFirst + appendedSecond, qn::MeasureTable::maxEntries);
    EXPECT_EQ (counts.count (1) ? counts.at (1) : 0, appendedFirst);
    EXPECT_EQ (counts.count (2) ? counts.at (2) : 0, appendedSecond);
}

TEST (DetectionTable, ACountOutOfRangeTakesNothing)
{
    for (const int32_t count : { -5, 64, 1000, std::numeric_limits<int32_t>::min() })
    {
        auto& table = freshRun (60);
        table.count = count;
        EXPECT_FALSE (qn::appendDetection (table, 60, 1, 5, -6.0f)) << count;
        EXPECT_EQ (table.count.load(), count);
        for (const auto& entry : table.entries)
            ASSERT_EQ (entry.id.load(), 77) << count;
    }
}
} // namespace
