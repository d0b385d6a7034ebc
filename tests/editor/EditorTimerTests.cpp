#include <gtest/gtest.h>

#include "../MeasureClock.h"
#include "EditorRig.h"

namespace
{
using namespace qn::test;

float value (qn::PadsProcessor& p, const juce::String& id)
{
    return p.parameters().getRawParameterValue (id)->load();
}

// A window on a processor whose clicks are timed by the test's clock.
struct MeasuredWindow
{
    MeasuredWindow() : editor (std::make_unique<qn::PadsEditor> (rig.processor())), probe (*editor) {}
    void tick() { editor->tick(); }
    juce::String status() { return probe.measureLabel().getText(); }

    MeasureRig rig;
    std::unique_ptr<qn::PadsEditor> editor;
    EditorProbe probe;
};

TEST (EditorTimer, StatusFollowsAWholeMeasurementRunToItsResult)
{
    constexpr int latencyFrames = 1800;  // 37.5 ms at 48 kHz
    MeasuredWindow window;
    auto& p = window.rig.processor();

    click (window.probe.measureButton());
    ASSERT_TRUE (p.measure().requestPending());
    window.tick();
    EXPECT_EQ (window.status(), "Listening...");
    EXPECT_TRUE (window.probe.measureButton().isEnabled());

    // Tick after every 50 ms of audio until the run has finished.
    juce::StringArray seen;
    while (p.measureState() != qn::MeasureState::finished && seen.size() < 1000)
    {
        window.rig.runFrames (2400);
        if (p.measureState() == qn::MeasureState::finished)
            break;
        window.tick();
        seen.addIfNotAlreadyThere (window.status());
        EXPECT_EQ (window.probe.measureButton().isEnabled(), p.measureState() != qn::MeasureState::running) << window.status();
    }
    EXPECT_EQ (seen, juce::StringArray ({ "Click 1 / 5", "Click 2 / 5", "Click 3 / 5", "Click 4 / 5", "Click 5 / 5" }));
    EXPECT_FALSE (window.probe.measureButton().isEnabled());

    ASSERT_EQ (window.rig.hearWithListener (QN_LISTENER_STANDIN, latencyFrames), "5 clicks heard");
    // The player finishes its run itself (here, late, once the listener has written).
    p.finishMeasurement();
    window.tick();
    EXPECT_EQ (window.status(), "37.50 ms  (5/5)");
    EXPECT_EQ (p.measureState(), qn::MeasureState::idle);
    EXPECT_TRUE (window.probe.measureButton().isEnabled());
    EXPECT_FLOAT_EQ (value (p, qn::ids::delay), 38.0f);
    EXPECT_NEAR (value (p, qn::ids::fine), -0.5f, 0.01f);

    // The result stays until the next MEASURE.
    window.tick();
    EXPECT_EQ (window.status(), "37.50 ms  (5/5)");
}

TEST (EditorTimer, AFailedRunShowsWhyAndLeavesTheDelay)
{
    MeasuredWindow window;
    auto& p = window.rig.processor();
    window.rig.setParameter (qn::ids::delay, 120.0f);
    window.rig.requestAndRun (6 * 48000 + 4800);
    ASSERT_EQ (p.measureState(), qn::MeasureState::finished);
    p.finishMeasurement();
    window.tick();
    EXPECT_EQ (window.status(), "No mic heard it");
    EXPECT_TRUE (window.probe.measureLabel().getTooltip().contains ("QN Vorrel Link must be on the microphone's channel"))
        << "the short line says nothing of where the clicks should be heard";
    EXPECT_FLOAT_EQ (value (p, qn::ids::delay), 120.0f);
    EXPECT_TRUE (window.probe.measureButton().isEnabled());
}

// The player finishes its runs with no window open; a window opened later shows the last
// result and changes nothing.
TEST (EditorTimer, ANewWindowShowsTheResultOfARunThatFinishedWhileItWasClosed)
{
    MeasuredWindow window;
    auto& p = window.rig.processor();
    window.editor.reset();
    window.rig.requestAndRun (6 * 48000 + 4800);
    ASSERT_EQ (p.measureState(), qn::MeasureState::finished);
    ASSERT_EQ (window.rig.hearWithListener (QN_LISTENER_STANDIN, 960), "5 clicks heard");
    p.finishMeasurement();
    EXPECT_FLOAT_EQ (value (p, qn::ids::delay), 20.0f);
    window.rig.setParameter (qn::ids::delay, 55.0f);

    qn::PadsEditor reopened (p);
    EditorProbe probe (reopened);
    EXPECT_EQ (probe.measureLabel().getText(), "");
    reopened.tick();
    EXPECT_EQ (probe.measureLabel().getText(), "20.00 ms  (5/5)");
    EXPECT_EQ (p.measureState(), qn::MeasureState::idle);
    EXPECT_FLOAT_EQ (value (p, qn::ids::delay), 55.0f) << "an old result is never applied again";
}

// A saved preset "Restored" that is not the current one; the tests then make it current
// behind the window's back, as a session restore does.
void savePresetToRestore (EditorRig& rig)
{
    rig.loadPad (0, "intro");
    ASSERT_EQ (rig.proc.show().savePreset ("Restored"), qn::Show::PresetSave::saved);
    restorePresetName (rig.proc, "");
    rig.editor->presetBar().refresh();
}

TEST (EditorTimer, PresetBoxFollowsARestoredPresetName)
{
    EditorRig rig;
    savePresetToRestore (rig);

    // What a session restore does: the name changes behind the window's back.
    restorePresetName (rig.proc, "Restored");
    EXPECT_EQ (rig.probe->presetBox().getText(), "");
    rig.tick();
    EXPECT_EQ (rig.probe->presetBox().getText(), "Restored");
    EXPECT_EQ (rig.probe->presetBox().getSelectedId(), 1);
    EXPECT_EQ (rig.probe->shownPresetName(), "Restored");
}

// Needs a screen: ctest runs the OnScreen tests under xvfb-run.
TEST (OnScreenEditor, PresetBoxIsLeftAloneWhileTheUserTypes)
{
    EditorRig rig;
    savePresetToRestore (rig);
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    pumpMessages();

    auto& box = rig.probe->presetBox();
    box.showEditor();
    pumpMessages();
    ASSERT_TRUE (box.hasKeyboardFocus (true));
    auto* typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (typing, nullptr);
    typing->setText ("Sunday mor");

    // A session restore changes the name while the user types: the box is left alone.
    restorePresetName (rig.proc, "Restored");
    rig.tick();
    EXPECT_EQ (typing->getText(), "Sunday mor");
    EXPECT_EQ (rig.probe->shownPresetName(), "");
    EXPECT_TRUE (box.hasKeyboardFocus (true));

    // The first tick after the box loses focus shows the restored name.
    juce::Component::unfocusAllComponents();
    pumpMessages();
    ASSERT_FALSE (box.hasKeyboardFocus (true));
    rig.tick();
    EXPECT_EQ (box.getText(), "Restored");
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (rig.probe->shownPresetName(), "Restored");
    rig.editor->removeFromDesktop();
}

// On a screen the window ticks on the display's refresh, about every 50 ms, and its timer only
// stands in for a refresh that stops; off a screen the timer ticks every 50 ms.
TEST (OnScreenEditor, TicksRideOnTheDisplayRefresh)
{
    EditorRig rig;
    EXPECT_EQ (rig.editor->ticks().timerInterval(), 50);

    juce::Component window;
    window.setSize (982, 742);
    window.addToDesktop (0);
    window.setVisible (true);
    window.addAndMakeVisible (*rig.editor);
    EXPECT_EQ (rig.editor->ticks().timerInterval(), 1000);

    auto ticks = 0;
    auto last = rig.probe->lastTickMs();
    const auto end = juce::Time::getMillisecondCounter() + 1000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! pumpMessages())
            juce::Thread::sleep (1);
        if (rig.probe->lastTickMs() != last)
        {
            ++ticks;
            last = rig.probe->lastTickMs();
        }
    }
    // Twenty in a second; a busy test machine may refresh late, never more often.
    EXPECT_GE (ticks, 12);
    EXPECT_LE (ticks, 22);

    window.removeChildComponent (rig.editor.get());
    EXPECT_EQ (rig.editor->ticks().timerInterval(), 50);
    window.removeFromDesktop();
}
} // namespace
