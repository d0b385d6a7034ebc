// The window with all 16 pads loaded and 4 of them playing, at 100 % with the software
// renderer: a full repaint (every child control drawn), the surface alone, and the 50 ms tick
// when nothing changed.
#include <benchmark/benchmark.h>

#include "BenchAudio.h"
#include "editor/PadsEditor.h"
#include "engine/shared/SharedFiles.h"

namespace
{
juce::File writeShortWav (const juce::File& file)
{
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    qn::bench::writeWav (file, silence, 48000.0);
    return file;
}

// Paints the window with `paintOnce` while 16 pads are loaded and 4 play (and are then
// left where they are: nothing moves between two paints).
template <typename Paint>
void paintLoadedWindow (benchmark::State& state, Paint paintOnce)
{
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    // A trigger file of the benchmark's own: the pads that play hold a slot that no
    // automixer on this machine should see.
    qn::TriggerFile trigger {};
    qn::SharedAccess links;
    links.trigger = &trigger;
    links.clock = qn::steadyClockNanos;
    qn::PadsProcessor p (links);
    constexpr int block = 64;
    p.setRateAndBufferSizeDetails (48000.0, block);
    p.prepareToPlay (48000.0, block);
    for (int pad = 0; pad < qn::padsPerPage; ++pad)
    {
        const auto name = "Pad " + juce::String (pad + 1) + " - a longer file name for the tile.wav";
        p.show().loadPad (pad, writeShortWav (folder.getFile().getChildFile (name)));
    }
    p.show().waitForMeasurements();
    // Played 40 % of their 4800 frames; the ones started first are fading, which still counts.
    for (const auto pad : { 0, 5, 10, 15 })
        p.commands().send (qn::ShowCommand::fire (pad));
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), block);
    juce::MidiBuffer midi;
    for (int done = 0; done < 1920; done += block)
        p.processBlock (buffer, midi);
    if (! p.triggerActive())
        state.SkipWithError ("the playing pads hold no trigger");

    qn::PadsEditor editor (p);
    // An opaque window on Linux paints into an RGB image.
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        paintOnce (editor, g);
    }
    folder.getFile().deleteRecursively();
}

void BM_editorFullPaint (benchmark::State& state)
{
    paintLoadedWindow (state, [] (qn::PadsEditor& editor, juce::Graphics& g) { editor.paintEntireComponent (g, true); });
}

// The editor's own surface without its child controls: where the time of a full paint goes.
void BM_editorSurfacePaint (benchmark::State& state)
{
    paintLoadedWindow (state, [] (qn::PadsEditor& editor, juce::Graphics& g) { editor.paint (g); });
}
// The 50 ms tick of a window at rest: it finds that nothing would look different and asks
// for no repaint. At 20 ticks a second, 25 us per tick is 0.05 % of one core.
void BM_editorTickAtRest (benchmark::State& state)
{
    paintLoadedWindow (state, [] (qn::PadsEditor& editor, juce::Graphics&) { editor.tick(); });
}
} // namespace

BENCHMARK (BM_editorTickAtRest)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_editorFullPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_editorSurfacePaint)->Unit (benchmark::kMillisecond);
