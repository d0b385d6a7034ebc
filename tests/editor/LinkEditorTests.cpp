// Link's window, drawn off-screen and driven tick by tick: its status lines, its ducking light
// and input meter, and the duck switch bound to its parameter.
#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/LinkEditor.h"
#include "editor/LinkStatus.h"
#include "editor/Palette.h"
#include "engine/shared/SharedFiles.h"

// Keeps a reference, so the editor has to outlive the probe.
struct LinkEditorProbe
{
    explicit LinkEditorProbe (qn::LinkEditor& e) : editor (e) {}
    void tick() { editor.tick(); }
    juce::String status() const { return editor.listenerView().status(); }
    juce::String player() const { return editor.listenerView().player(); }
    juce::TextButton& duckButton() { return editor.duckView().duckButton(); }
    qn::LinkEditor& editor;
};

namespace
{
using namespace qn::test;

TEST (LinkStatus, SaysWhatTheListenerDoes)
{
    struct Case
    {
        qn::ListenState state;
        int heard, last;
        const char* text;
    };
    // The two counts differ in the final case to show which one is displayed: with 2 heard and the
    // last being click 4, the text names click 4. While waiting, zero counts leave out the note on
    // the last run.
    const Case cases[] = {
        { qn::ListenState::noTable, 0, 0, "Measure table unavailable" },
        { qn::ListenState::waiting, 0, 0, "Waiting for MEASURE" },
        { qn::ListenState::waiting, 5, 5, "Waiting for MEASURE  (last run: heard 5 / 5)" },
        { qn::ListenState::listening, 0, 0, "Listening..." },
        { qn::ListenState::listening, 3, 3, "Heard click 3 / 5" },
        { qn::ListenState::listening, 2, 4, "Heard click 4 / 5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qn::listenerStatusText (c.state, c.heard, c.last), c.text);
    // The delay passed here must not appear when no player runs.
    EXPECT_EQ (qn::playerText (false, 12.0f), "No player running");
    EXPECT_EQ (qn::playerText (true, 37.5f), "Player's Main delay: 37.50 ms");
}

// Declaration order matters: members are destroyed in reverse, so the probe goes before the editor
// and the editor before the processor it was built on.
struct LinkWindow
{
    LinkWindow()
    {
        link.setRateAndBufferSizeDetails (48000.0, 512);
        link.prepareToPlay (48000.0, 512);
        editor = std::make_unique<qn::LinkEditor> (link);
        probe = std::make_unique<LinkEditorProbe> (*editor);
    }

    // Runs one block of 512 frames, about 10.7 ms, with the same constant level on both channels.
    // The editor shows the outcome after the next tick.
    void process (float level)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, 512);
        juce::MidiBuffer midi;
        link.processBlock (buffer, midi);
    }

    juce::Image render() { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    qn::LinkProcessor link;
    std::unique_ptr<qn::LinkEditor> editor;
    std::unique_ptr<LinkEditorProbe> probe;
};

TEST (LinkWindow, ShowsTheListenerThePlayerAndTheLevel)
{
    // The table lives outside the window under test, so every field the test relies on is set here
    // before the window is built.
    auto* table = qn::measureTable();
    ASSERT_NE (table, nullptr);
    table->run = 0;
    table->present = 1;
    table->beat = qn::millisecondCounter();
    table->delayMs = 37.5f;

    LinkWindow window;
    // A silent block with run 0 comes first, so the later change to run 5 happens under a listener
    // that is already processing. It also provides the empty meter for comparison.
    window.process (0.0f);
    window.probe->tick();
    EXPECT_EQ (window.probe->status(), "Waiting for MEASURE");
    EXPECT_EQ (window.probe->player(), "Player's Main delay: 37.50 ms");
    const auto quiet = window.render();

    // A run starts: the listener listens.
    table->run = 5;
    // No click has been sent yet, so the status is expected to say that it listens, without a
    // click number.
    table->sent = 0;
    table->runBeat = qn::millisecondCounter();
    window.process (0.5f);
    window.probe->tick();
    EXPECT_EQ (window.probe->status(), "Listening...");
    const auto loud = window.render();
    keepRender (loud, "link-window");

    // The meter at -6 dB reaches nine tenths of its 332 px; silent, it shows nothing.
    const auto meterRow = 131;
    // Nine tenths of 332 px is about 299, so the bar ends near x = 72 + 299. The samples at 290
    // and 305 lie on either side of that end, and a tolerance of 2 allows for rounding in the
    // drawing.
    EXPECT_LE (colourDistance (loud.getPixelAt (72 + 290, meterRow), qn::kCyan), 2);
    EXPECT_LE (colourDistance (loud.getPixelAt (72 + 305, meterRow), qn::kBg), 2);
    // Sampled close to the left end, where even a very short bar would show.
    EXPECT_LE (colourDistance (quiet.getPixelAt (72 + 5, meterRow), qn::kBg), 2);
}

TEST (LinkWindow, TheDuckSwitchDrivesTheParameterAndTheLightShowsDucking)
{
    auto* trigger = qn::extTrigger();
    ASSERT_NE (trigger, nullptr);
    trigger->active[0] = 1;
    trigger->stamp[0] = qn::millisecondCounter();

    LinkWindow window;
    auto* duck = window.link.parameters().getRawParameterValue (qn::linkIds::duck);
    EXPECT_EQ (duck->load(), 0.0f) << "off in a new instance";
    window.process (1.0f);
    window.probe->tick();
    const juce::Point<int> light (118, 212);
    EXPECT_LE (colourDistance (window.render().getPixelAt (light.x, light.y), qn::kPanel), 2);

    click (window.probe->duckButton());
    EXPECT_EQ (duck->load(), 1.0f);
    trigger->stamp[0] = qn::millisecondCounter();
    window.process (1.0f);
    window.probe->tick();
    EXPECT_LE (colourDistance (window.render().getPixelAt (light.x, light.y), qn::kCyan), 2);
    trigger->active[0] = 0;
}

TEST (LinkWindow, ShowsItsControlsTooltips)
{
    LinkWindow window;
    juce::TooltipWindow* tips = nullptr;
    for (auto* child : window.editor->getChildren())
        if (auto* found = dynamic_cast<juce::TooltipWindow*> (child))
            tips = found;
    ASSERT_NE (tips, nullptr) << "the window has no tooltip window: its controls' tooltips never appear";
    EXPECT_TRUE (window.probe->duckButton().getTooltip().isNotEmpty());
}
} // namespace
