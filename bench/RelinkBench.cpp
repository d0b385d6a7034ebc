// Moving a show, on real files (scripts/bench makes them once in QN_BENCH_FILES):
// - BM_searchHundredThousandFiles: a search for sixteen missing pads' files through a tree of
//   100,000 files in 100 folders, the one file that is there deep inside; scripts/bench sets
//   find(1) over the same tree beside it.
// - BM_collectSixteenFiles: a set of sixteen two-minute WAV files (23 MB each) collected into a
//   new folder, each copy written whole and synced; scripts/bench sets cp and sync beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

#include "engine/relink/CollectSet.h"
#include "engine/relink/MissingFiles.h"

namespace
{
juce::File benchFiles (benchmark::State& state)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    if (folder == nullptr)
        state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
    return folder != nullptr ? juce::File (folder) : juce::File();
}

void BM_searchHundredThousandFiles (benchmark::State& state)
{
    const auto tree = benchFiles (state).getChildFile ("hundred-thousand");
    if (! tree.getChildFile ("folder 99/take 999.wav").existsAsFile())
    {
        state.SkipWithError ("scripts/bench makes the tree of 100,000 files");
        return;
    }
    std::vector<qn::MissingFile> missing;
    for (int k = 0; k < 16; ++k)
        missing.push_back ({ k, "/gone/cue " + juce::String (k + 1) + ".wav", qn::Fingerprint { 100, 1, -1 } });
    int64_t seen = 0;
    for (auto _ : state)
    {
        const auto found = qn::findMissingFiles (tree, missing, {});
        seen = found.search.entriesSeen;
        benchmark::DoNotOptimize (found.similar.size());
    }
    state.counters["entries"] = (double) seen;
}
BENCHMARK (BM_searchHundredThousandFiles)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_collectSixteenFiles (benchmark::State& state)
{
    const auto files = benchFiles (state);
    const auto source = files.getChildFile ("two-minutes.wav");
    if (! source.existsAsFile())
    {
        state.SkipWithError ("scripts/bench makes two-minutes.wav");
        return;
    }
    // Sixteen names for the one file: sixteen files to copy.
    const auto show = files.getChildFile ("sixteen-cues");
    show.createDirectory();
    qn::CollectSet set;
    set.name = "Bench";
    for (int k = 0; k < 16; ++k)
    {
        const auto cue = show.getChildFile ("cue " + juce::String (k + 1) + ".wav");
        if (! cue.existsAsFile())
            ::link (source.getFullPathName().toRawUTF8(), cue.getFullPathName().toRawUTF8());
        qn::PresetPad pad;
        pad.pad = k;
        pad.file = cue.getFullPathName();
        set.pads.push_back ({ pad, false });
    }
    const auto target = files.getChildFile ("collected");
    for (auto _ : state)
    {
        target.deleteRecursively();
        const auto outcome = set.run (target);
        if (! outcome.done)
            state.SkipWithError (outcome.problem.toRawUTF8());
    }
    target.deleteRecursively();
    state.counters["MB"] = 16.0 * (double) source.getSize() / 1e6;
}
BENCHMARK (BM_collectSixteenFiles)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
