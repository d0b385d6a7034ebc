#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/CueEditor.h"
#include "editor/PadGeometry.h"
#include "editor/Palette.h"

// A pad's cue edited in the window and shown on its tile, the end warning's flashing, and LOCK,
// which lets the show play but refuses every change of what it holds.
namespace
{
using namespace qn::test;
using Press = qn::CueSettings::SecondPress;

TEST (CueEditing, TheCueBoxColoursLabelsAndGuardsThePad)
{
    EditorRig rig;
    rig.loadPad (5, "applause_long_take_03", 5.0);
    rig.editor->select (5);
    click (rig.editor->padPanel().cueButton());
    auto* cue = rig.editor->cueEditor();
    ASSERT_NE (cue, nullptr);

    click (cue->colourButton (3));
    cue->labelField().setText ("Applause", juce::sendNotification);
    cue->pressBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (rig.proc.show().cue (5) == (qn::CueSettings { 3, "Applause", Press::ignore }));
    EXPECT_EQ (cue->fadeOutBox().getText(), "Show's");
    cue->fadeInBox().setSelectedId (250 + 2, juce::sendNotificationSync);
    cue->fadeOutBox().setSelectedId (2000 + 2, juce::sendNotificationSync);
    EXPECT_EQ (cue->fadeInBox().getText(), "250 ms");
    EXPECT_EQ (cue->fadeOutBox().getText(), "2 s");
    EXPECT_EQ (rig.proc.show().cue (5).fadeInMs, 250);
    EXPECT_EQ (rig.proc.show().cue (5).fadeOutMs, 2000);

    rig.tick();
    const auto& tile = rig.editor->padGrid().shownTile (5);
    EXPECT_EQ (tile.name, "Applause") << "the label in place of the file's name";
    EXPECT_EQ (tile.colour, 3);
    EXPECT_EQ (rig.proc.show().padView (5).name, "applause_long_take_03") << "the file's name stays the pad's";
    const auto image = rig.render();
    const auto band = qn::tiles::tile (5).getPosition() + juce::Point<int> (5, qn::tiles::height / 2);
    EXPECT_LE (colourDistance (image.getPixelAt (band.x, band.y), qn::kCueColours[2]), 8) << "the colour's band";
    keepRender (image, "cue-colour-and-label");

    // Done closes the box (after its click); another cue opened shows a time no box offers.
    click (cue->doneButton());
    pumpMessages();
    EXPECT_EQ (rig.editor->cueEditor(), nullptr);
    rig.proc.show().setCue (5, { 3, "Applause", Press::ignore, 750, -1 });
    click (rig.editor->padPanel().cueButton());
    ASSERT_NE (rig.editor->cueEditor(), nullptr);
    EXPECT_EQ (rig.editor->cueEditor()->fadeInBox().getText(), "750 ms");
    rig.tick();

    // A change behind the box's back shows in it, and is not written back over.
    rig.proc.show().setCue (5, { 6, "From a preset", Press::stop, 0, 100 });
    rig.tick();
    EXPECT_EQ (rig.editor->cueEditor()->labelField().getText(), "From a preset");
    EXPECT_EQ (rig.editor->cueEditor()->fadeOutBox().getText(), "100 ms");
    rig.editor->cueEditor()->labelField().focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE (rig.proc.show().cue (5) == (qn::CueSettings { 6, "From a preset", Press::stop, 0, 100 }));
    // LOCK closes it.
    click (rig.editor->showLock().lockButton());
    rig.tick();
    EXPECT_EQ (rig.editor->cueEditor(), nullptr);
    click (rig.editor->showLock().lockButton());
    rig.proc.show().setCue (5, { 3, "Applause", Press::ignore, 750, -1 });

    // Ignore: a second click plays on.
    rig.press (qn::tiles::tile (5).getCentre());
    rig.harness.run (64);
    rig.pressAt (qn::tiles::tile (5).getCentre(), juce::Time::getCurrentTime() + juce::RelativeTime::seconds (1.0));
    rig.harness.run (48000);
    EXPECT_TRUE (rig.proc.voices().isPlaying (5));
}

// The cue box's waveform: the in point dragged, the out point moved by a click, both nudged by
// the arrows, put back by a double-click, and refused under LOCK. The file's peaks rise from
// its start to its end, so the outline drawn shows which way the file runs.
TEST (CueEditing, TheWaveformTrimsThePad)
{
    EditorRig rig;
    constexpr int64_t frames = 4 * 48000;
    const auto rising = [] (int, int64_t k) { return (0.1f + 0.8f * (float) k / (float) frames) * (k % 2 == 0 ? 1.0f : -1.0f); };
    ASSERT_TRUE (rig.proc.show().loadPad (5, writeAudio (rig.harness.temp.file ("rising.wav"), Codec::wav, 48000.0, 2, frames, rising, 16)));
    rig.editor->select (5);
    click (rig.editor->padPanel().cueButton());
    auto* cue = rig.editor->cueEditor();
    ASSERT_NE (cue, nullptr);
    rig.tick();
    auto& trim = cue->trimView();
    ASSERT_TRUE (trim.hasOutline());
    const auto msPerPixel = 4000.0 / (trim.getWidth() - 1);
    const auto y = qn::TrimView::waveHeight / 2;

    // The in point dragged a quarter in; a click three quarters in moves the nearer point, out.
    const auto quarter = (int) std::lround (trim.xOf (1000.0));
    trim.mouseDown (mouseEvent (trim, { 0, y }));
    trim.mouseDrag (mouseEvent (trim, { quarter, y }, {}, juce::Point<int> (0, y)));
    EXPECT_NEAR (rig.proc.show().cue (5).trimInMs, 1000, msPerPixel);
    trim.mouseDown (mouseEvent (trim, { (int) std::lround (trim.xOf (3000.0)), y }));
    EXPECT_EQ (trim.chosen(), qn::TrimView::Handle::out);
    EXPECT_NEAR (rig.proc.show().cue (5).trimOutMs, 3000, msPerPixel);

    // The arrows nudge the chosen point, by 10 ms and with Shift by 1 ms, keys on or off.
    const auto out = rig.proc.show().cue (5).trimOutMs;
    EXPECT_TRUE (rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_EQ (rig.proc.show().cue (5).trimOutMs, out + 10);
    EXPECT_TRUE (rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (rig.proc.show().cue (5).trimOutMs, out + 9);
    const auto in = rig.proc.show().cue (5).trimInMs;
    const auto view = rig.proc.show().padView (5);
    EXPECT_NEAR (view.seconds, (out + 9 - in) / 1000.0, 1e-9) << "the tile counts the trimmed length";
    EXPECT_DOUBLE_EQ (view.fileSeconds, 4.0);
    rig.tick();
    const auto image = rig.render();
    keepRender (image, "cue-trim-waveform");
    // Inside the range the outline is lit; before the in point, dimmed.
    const auto origin = cue->getPosition() + trim.getPosition();
    const auto inside = image.getPixelAt (origin.x + (int) trim.xOf (2000.0), origin.y + y);
    const auto before = image.getPixelAt (origin.x + (int) trim.xOf (500.0), origin.y + y);
    EXPECT_LE (colourDistance (inside, qn::kCyan), 80) << inside.toString();
    EXPECT_GT (colourDistance (before, qn::kCyan), 120) << before.toString();
    // Peaks of 0.66 at 2.8 s and 0.4 at 1.5 s: the louder reaches 14 px from the top.
    EXPECT_GT (inkIn (image, { origin.x + (int) trim.xOf (2800.0), origin.y + 14, 2, 2 }, qn::kBg), 0)
        << "the file's louder end reaches higher";
    EXPECT_EQ (inkIn (image, { origin.x + (int) trim.xOf (1500.0), origin.y + 14, 2, 2 }, qn::kBg), 0);

    // Fired, it plays from its in point.
    rig.press (qn::tiles::tile (5).getCentre());
    rig.harness.run (4800);
    EXPECT_NEAR (rig.proc.voices().progress (5), 0.1 / ((out + 9 - in) / 1000.0), 0.01);
    click (rig.editor->padPanel().stopAllButton());

    // A double-click puts the nearer point back at the file's start.
    trim.mouseDoubleClick (mouseEvent (trim, { quarter - 3, y }));
    EXPECT_EQ (rig.proc.show().cue (5).trimInMs, 0);

    // Under LOCK nothing moves, and the box closes.
    rig.proc.show().setLocked (true);
    const auto locked = rig.proc.show().cue (5);
    EXPECT_TRUE (rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    trim.mouseDrag (mouseEvent (trim, { 10, y }, {}, juce::Point<int> (quarter, y)));
    EXPECT_TRUE (rig.proc.show().cue (5) == locked);
    rig.tick();
    EXPECT_EQ (rig.editor->cueEditor(), nullptr);
}

TEST (CueEditing, ATileFlashesInItsLastSeconds)
{
    EditorRig rig;
    rig.loadPad (0, "short", 3.0);
    rig.proc.show().setEndWarningSeconds (2);
    rig.proc.commands().send (qn::ShowCommand::fire (0));
    rig.harness.run (48000 * 3 / 2);
    // Lit in one half of each second and not in the other: ticks until both were seen.
    bool lit = false, dark = false;
    const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
    while (! (lit && dark) && juce::Time::getMillisecondCounter() < giveUp)
    {
        rig.tick();
        (rig.editor->padGrid().shownTile (0).warningLit ? lit : dark) = true;
        if (lit && ! dark)
            keepRender (rig.render(), "end-warning-lit");
        juce::Thread::sleep (20);
    }
    EXPECT_TRUE (lit);
    EXPECT_TRUE (dark);
    rig.tick();
    EXPECT_EQ (rig.editor->showLock().warningBox().getText(), "Warn 2 s") << "a time no box offers shows as it is";
}

TEST (Lock, PadsStillPlayButNothingTheyHoldChanges)
{
    EditorRig rig;
    rig.loadPad (0, "intro", 5.0);
    rig.loadPad (1, "bed", 5.0);
    ASSERT_EQ (rig.proc.show().savePreset ("Other"), qn::Show::PresetSave::saved);
    ASSERT_EQ (rig.proc.show().savePreset ("Current"), qn::Show::PresetSave::saved);
    click (rig.editor->showLock().lockButton());
    ASSERT_TRUE (rig.proc.show().isLocked());

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int noteOn;
    };
    const Step refused[] = {
        { "a click on an empty pad", [&] { rig.press (qn::tiles::tile (4).getCentre()); }, 4 },
        { "the cross", [&] { rig.press (qn::tiles::clearBox (0).getCentre()); }, 0 },
        { "Clear", [&] { rig.editor->select (1); click (rig.editor->padPanel().clearButton()); }, 1 },
        { "Load...", [&] { rig.editor->select (1); click (rig.editor->padPanel().loadButton()); }, 1 },
        { "Cue...", [&] { rig.editor->select (1); click (rig.editor->padPanel().cueButton()); }, 1 },
        { "a drag by the grip", [&]
          {
              rig.dragTo (qn::tiles::handleBox (0).getCentre(), qn::tiles::tile (1).getCentre());
              rig.release (qn::tiles::handleBox (0).getCentre(), qn::tiles::tile (1).getCentre());
          },
          0 },
        { "files dropped", [&]
          {
              const auto at = qn::tiles::tile (6).getCentre();
              rig.editor->padGrid().filesDropped ({ rig.audioFile ("dropped").getFullPathName() }, at.x, at.y);
          },
          6 },
    };
    for (const auto& step : refused)
    {
        SCOPED_TRACE (step.what);
        step.act();
        rig.tick();
        EXPECT_TRUE (rig.editor->padGrid().shownTile (step.noteOn).info.contains ("Locked"))
            << rig.editor->padGrid().shownTile (step.noteOn).info;
        EXPECT_EQ (rig.proc.show().pads().content (0).name, "intro");
        EXPECT_EQ (rig.proc.show().pads().content (1).name, "bed");
        EXPECT_TRUE (rig.proc.show().pads().content (4).name.isEmpty());
        EXPECT_TRUE (rig.proc.show().pads().content (6).name.isEmpty());
        EXPECT_TRUE (rig.chooserTitles.empty());
        EXPECT_EQ (rig.editor->cueEditor(), nullptr);
    }

    // A preset chosen in the box is refused, and the box says so.
    auto& box = rig.editor->presetBar().box();
    rig.editor->presetBar().refresh();
    int other = 0;
    for (int i = 0; i < box.getNumItems(); ++i)
        if (box.getItemText (i) == "Other")
            other = box.getItemId (i);
    ASSERT_GT (other, 0);
    box.setSelectedId (other, juce::sendNotificationSync);
    EXPECT_EQ (box.getText(), "Locked");
    EXPECT_EQ (rig.proc.show().presetName(), "Current");

    // The show plays on: a click fires, STOP ALL stops.
    rig.press (qn::tiles::tile (0).getCentre());
    rig.harness.run (64);
    EXPECT_TRUE (rig.proc.voices().isPlaying (0));
    click (rig.editor->padPanel().stopAllButton());
    rig.harness.run (48000);
    EXPECT_FALSE (rig.proc.voices().isPlaying (0));
    keepRender (rig.render(), "locked");

    // Unlocked, a clear works again.
    click (rig.editor->showLock().lockButton());
    rig.editor->padGrid().clear (1);
    EXPECT_TRUE (rig.proc.show().pads().content (1).name.isEmpty());
}
} // namespace
