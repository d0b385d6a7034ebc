// Sixteen two-minute files (WAV, FLAC and MP3 in turn) loaded the three ways: one after the
// other in the foreground, as the host's state restore does; dropped on the window; chosen as a
// preset in the window's box. Then a show of eight pages, 128 short files (2 to 20 s, WAV and
// FLAC in turn), chosen as a preset. The window's ones report the message thread's longest step
// while the files decode, and the time until the last pad holds its file. The two-minute files
// come from scripts/bench (QN_BENCH_FILES names their folder); the short ones are written there
// at the first run.
#include <benchmark/benchmark.h>

#include "editor/PadGeometry.h"
#include "editor/PadsEditor.h"

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
juce::Array<juce::File> sixteenFiles (benchmark::State& state)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    juce::Array<juce::File> files;
    for (int pad = 0; pad < qn::padsPerPage && folder != nullptr; ++pad)
    {
        const char* names[] = { "two-minutes.wav", "two-minutes.flac", "two-minutes.mp3" };
        files.add (juce::File (folder).getChildFile (names[pad % 3]));
    }
    if (files.isEmpty() || ! files.getFirst().existsAsFile())
        state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
    return files;
}

// 128 files of 2 to 20 s, made once.
juce::Array<juce::File> showOf128 (benchmark::State& state)
{
    const auto* folder = std::getenv ("QN_BENCH_FILES");
    juce::Array<juce::File> files;
    if (folder == nullptr)
    {
        state.SkipWithError ("set QN_BENCH_FILES to the folder scripts/bench fills");
        return files;
    }
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;
    for (int pad = 0; pad < qn::numPads; ++pad)
    {
        const auto isFlac = pad % 2 == 1;
        const auto seconds = 2 + pad % 19;
        const auto file = juce::File (folder).getChildFile ("short-" + juce::String (pad + 1) + (isFlac ? ".flac" : ".wav"));
        files.add (file);
        if (file.existsAsFile())
            continue;
        const auto frames = seconds * 48000;
        juce::AudioBuffer<float> tone (2, frames);
        for (int k = 0; k < frames; ++k)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, k, 0.25f * std::sin ((float) k * (0.01f + 0.001f * (float) pad)));
        auto& format = isFlac ? static_cast<juce::AudioFormat&> (flac) : wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (tone, 0, frames))
            state.SkipWithError ("could not write the short files");
    }
    return files;
}

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void BM_loadSixteenInTheForeground (benchmark::State& state)
{
    const auto files = sixteenFiles (state);
    for (auto _ : state)
    {
        qn::PadsProcessor p;
        for (int pad = 0; pad < files.size(); ++pad)
            if (! p.show().loadPad (pad, files[pad]))
                state.SkipWithError ("loadPad failed");
    }
}

enum class From { drop, presetBox, presetOf128 };

// The message loop as a host runs it: messages as they come, the window's 50 ms tick between.
void loadFromTheWindow (benchmark::State& state, From from)
{
    const auto files = from == From::presetOf128 ? showOf128 (state) : sixteenFiles (state);
    const juce::TemporaryFile presets;
    double longest = 0.0, total = 0.0;
    for (auto _ : state)
    {
        qn::PadsProcessor p;
        p.show().setPresetFolder (presets.getFile());
        auto editor = std::make_unique<qn::PadsEditor> (p);
        juce::ComboBox* box = nullptr;
        if (from != From::drop)
        {
            state.PauseTiming();
            for (int pad = 0; pad < files.size(); ++pad)
                p.show().markPadMissing (pad, files[pad].getFullPathName());
            p.show().savePreset ("Show");
            for (int pad = 0; pad < files.size(); ++pad)
                p.show().clearPad (pad);
            editor->presetBar().refresh();
            box = &editor->presetBar().box();
            // The box shows the preset just saved; choosing it again would change nothing.
            box->setSelectedId (0, juce::dontSendNotification);
            state.ResumeTiming();
        }

        const auto start = now();
        auto step = [&] (const std::function<void()>& work)
        {
            const auto before = now();
            work();
            longest = std::max (longest, now() - before);
        };
        if (from == From::drop)
        {
            juce::StringArray paths;
            for (const auto& file : files)
                paths.add (file.getFullPathName());
            const auto at = qn::tiles::tile (0).getCentre();
            step ([&] { editor->padGrid().filesDropped (paths, at.x, at.y); });
        }
        else
        {
            step ([&] { box->setSelectedId (1, juce::sendNotificationSync); });
        }

        auto nextTick = now() + 50.0;
        while (p.show().isLoading())
        {
            step ([] { while (juce::dispatchNextMessageOnSystemQueue (true)) {} });
            if (now() >= nextTick)
            {
                step ([&] { editor->tick(); });
                nextTick += 50.0;
            }
            juce::Thread::sleep (1);
        }
        total += now() - start;
        if (p.show().pads().content (files.size() - 1).name.isEmpty())
            state.SkipWithError ("the last pad got no file");
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["until_last_pad_ms"] = total / (double) state.iterations();
}
} // namespace

BENCHMARK (BM_loadSixteenInTheForeground)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (loadFromTheWindow, drop, From::drop)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (loadFromTheWindow, presetBox, From::presetBox)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK_CAPTURE (loadFromTheWindow, presetOf128, From::presetOf128)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
