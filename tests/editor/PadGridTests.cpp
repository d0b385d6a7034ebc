#include <gtest/gtest.h>

#include <algorithm>

#include "../StreamRig.h"
#include "EditorRig.h"
#include "engine/decode/AudioFormats.h"
#include "engine/loading/SampleLoad.h"
#include "editor/PadGeometry.h"
#include "editor/Palette.h"

namespace
{
using namespace qn::test;

// Reads the value in the parameter's own units, not scaled to 0..1, so a gain set to -7 is
// compared with -7. The id must exist, as an unknown one gives a null pointer.
float value (qn::PadsProcessor& p, const juce::String& id)
{
    return p.parameters().getRawParameterValue (id)->load();
}

// The middle of a tile lies outside its clear box and its handle, so a press here counts as one on
// the body.
juce::Point<int> body (int pad)
{
    return qn::tiles::tile (pad).getCentre();
}

juce::Point<int> clearBoxOf (int pad)
{
    return qn::tiles::clearBox (pad).getCentre();
}

juce::Point<int> handleOf (int pad)
{
    return qn::tiles::handleBox (pad).getCentre();
}

const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
// Ctrl with the left button is the popup click only where the platform says so (macOS).
#if JUCE_MAC
constexpr bool ctrlClickIsPopup = true;
#else
constexpr bool ctrlClickIsPopup = false;
#endif
// Alt makes a press on the body of a loaded pad arm a drag, where a plain press would trigger it.
const juce::ModifierKeys altLeft (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);

// Counts the host gestures of each parameter.
struct GestureCounter : juce::AudioProcessorListener
{
    // Registers itself for as long as it lives, so it must go before the processor does. Tests
    // declare it after the rig, and locals are destroyed in reverse order.
    explicit GestureCounter (qn::PadsProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureCounter() override { processor.removeListener (this); }
    // This and the next override are pure virtual in the listener, so they need a body even though
    // nothing is counted here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    qn::PadsProcessor& processor;
    // Totals over all parameters together, since the index passed to the callbacks is ignored.
    int begun = 0, ended = 0;
};

TEST (PadGrid, PadAtUsesHalfOpenTilesAndGapsAreNoPad)
{
    const EditorRig rig;
    struct Case
    {
        juce::Point<int> p;
        int pad;
    };
    const Case cases[] = {
        { { 198, 76 }, 0 },   { { 329, 195 }, 0 }, { { 330, 100 }, -1 }, { { 335, 100 }, -1 }, { { 339, 100 }, -1 },
        { { 340, 100 }, 1 },  { { 250, 196 }, -1 }, { { 250, 205 }, -1 }, { { 250, 206 }, 4 },  { { 755, 585 }, 15 },
        { { 756, 585 }, -1 }, { { 755, 586 }, -1 }, { { 197, 76 }, -1 },  { { 198, 75 }, -1 },  { { 0, 0 }, -1 },
        { { 624, 466 }, 15 }, { { 482, 336 }, 10 }, { { 250, 60 }, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.editor->padGrid().padAt (c.p), c.pad) << c.p.toString();
}

TEST (PadGrid, PressInTheGapChangesNothing)
{
    EditorRig rig;
    rig.loadPad (0, "a");
    // Selects a pad that neither neighbour of the gap could select, so a wrong hit on pad 0 or 1
    // would show.
    rig.editor->select (3);
    rig.press ({ 335, 100 });
    rig.release ({ 335, 100 }, { 335, 100 });
    EXPECT_EQ (rig.probe->selectedPad(), 3);
    EXPECT_TRUE (rig.chooserTitles.empty());
    // No block has run since the press, so a trigger would still be waiting here.
    EXPECT_EQ (rig.proc.voices().pendingTriggers (0), 0);
}

TEST (PadGrid, PressOnEachPartOfATile)
{
    struct Case
    {
        const char* what;
        int pad;
        juce::Point<int> at;
        juce::ModifierKeys mods;
        bool opensChooser;
        // A missing pad's ways back are offered in a question.
        bool asks;
        bool triggers;
        bool armsDrag;
        bool clears;
        // Pad 2 sounds when the press comes: no press opens a dialog or clears a sounding pad.
        bool whileSounding = false;
    };
    // Pad 2 is loaded, pad 3 missing, pad 4 empty.
    const Case cases[] = {
        { "loaded body", 1, body (1), {}, false, false, true, false, false },
        { "loaded body with shift", 1, body (1), juce::ModifierKeys::shiftModifier, false, false, true, false, false },
        { "loaded, right click", 1, body (1), rightButton, false, false, false, true, false },
        { "loaded, ctrl click", 1, body (1), ctrlLeft, false, false, ! ctrlClickIsPopup, ctrlClickIsPopup, false },
        { "loaded, alt press", 1, body (1), altLeft, false, false, false, true, false },
        { "loaded handle", 1, handleOf (1), {}, false, false, false, true, false },
        { "loaded clear box", 1, clearBoxOf (1), {}, false, false, false, false, true },
        { "missing body", 2, body (2), {}, false, true, false, false, false },
        { "missing handle", 2, handleOf (2), {}, false, false, false, true, false },
        { "missing clear box", 2, clearBoxOf (2), {}, false, false, false, false, true },
        { "empty body", 3, body (3), {}, true, false, false, false, false },
        { "empty handle corner", 3, handleOf (3), {}, true, false, false, false, false },
        { "empty clear corner", 3, clearBoxOf (3), {}, true, false, false, false, false },
        { "empty, right click", 3, body (3), rightButton, false, false, false, false, false },
        { "empty body while a pad sounds", 3, body (3), {}, false, false, false, false, false, true },
        { "missing body while a pad sounds", 2, body (2), {}, false, false, false, false, false, true },
        { "loaded clear box while it sounds", 1, clearBoxOf (1), {}, false, false, false, false, false, true },
        { "loaded body while it sounds", 1, body (1), {}, false, false, true, false, false, true },
    };
    for (const auto& c : cases)
    {
        EditorRig rig;
        rig.loadPad (1, "loaded");
        rig.proc.show().markPadMissing (2, "/gone/missing.wav");
        if (c.whileSounding)
        {
            rig.proc.commands().send (qn::ShowCommand::fire (1));
            rig.harness.run (64);
            ASSERT_TRUE (rig.proc.voices().isPlaying (1)) << c.what;
        }
        rig.press (c.at, c.mods);

        EXPECT_EQ (rig.probe->selectedPad(), c.pad) << c.what;
        EXPECT_EQ (rig.chooserTitles.size(), c.opensChooser ? 1u : 0u) << c.what;
        EXPECT_EQ (rig.questions.size(), c.asks ? 1u : 0u) << c.what;
        if (c.asks && ! rig.questions.empty())
        {
            EXPECT_EQ (rig.questions[0].getTitle(), "\"missing.wav\" is missing") << c.what;
        }
        if (c.opensChooser && ! rig.chooserTitles.empty())
        {
            EXPECT_EQ (rig.chooserTitles[0], "Choose an audio file for pad " + juce::String (c.pad + 1)) << c.what;
        }
        EXPECT_EQ (rig.proc.voices().pendingTriggers (c.pad), c.triggers ? 1 : 0) << c.what;
        EXPECT_EQ (rig.probe->dragFromPad(), c.armsDrag ? c.pad : -1) << c.what;
        EXPECT_EQ (rig.proc.show().pads().content (c.pad).name.isEmpty() && ! rig.proc.show().pads().content (c.pad).missing,
                   c.clears || c.pad == 3)
            << c.what;
        rig.release (c.at, c.at, c.mods);
        EXPECT_EQ (rig.probe->dragFromPad(), -1) << c.what;
    }
}

TEST (PadGrid, PressFiresAndFadesALoadedPadAndADoubleClickIsOnePress)
{
    struct Case
    {
        int secondAfterMs;
        bool fades;
    };
    // A double-click's second click comes within 300 ms; it must not fade what it started.
    for (const auto c : { Case { 120, false }, Case { 299, false }, Case { 300, true }, Case { 1500, true } })
    {
        SCOPED_TRACE (c.secondAfterMs);
        EditorRig rig;
        rig.harness.setParameter (qn::ids::fade, 10.0f);
        rig.loadPad (1, "long", 5.0);
        const auto first = juce::Time (1'800'000'000'000);
        rig.pressAt (body (1), first);
        rig.harness.run (64);
        EXPECT_TRUE (rig.proc.voices().isPlaying (1));
        rig.pressAt (body (1), first + juce::RelativeTime::milliseconds (c.secondAfterMs));
        rig.harness.run (4800);
        EXPECT_EQ (rig.proc.voices().isPlaying (1), ! c.fades);
    }
}

TEST (PadGrid, ClearRefusesASoundingPadAndLeavesNothingOfAClearedOne)
{
    struct Case
    {
        const char* how;
        std::function<void (EditorRig&)> empty;
    };
    const Case cases[] = {
        { "clear box", [] (EditorRig& rig) { rig.press (clearBoxOf (4)); } },
        { "Clear button", [] (EditorRig& rig) { rig.editor->select (4); click (rig.probe->clearButton()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        EditorRig rig;
        rig.harness.setParameter (qn::ids::fade, 10.0f);
        rig.loadPad (4, "long", 5.0);
        rig.harness.setParameter (qn::ids::gain (4), -7.0f);
        for (const auto& id : { qn::ids::keep (4), qn::ids::loop (4), qn::ids::noTrigger (4) })
            rig.harness.setParameter (id, 1.0f);
        rig.proc.commands().send (qn::ShowCommand::fire (4));
        rig.harness.run (128);
        ASSERT_TRUE (rig.proc.voices().isPlaying (4));

        // While it sounds: refused, and said on the tile.
        c.empty (rig);
        rig.harness.run (64);
        EXPECT_TRUE (rig.proc.voices().isPlaying (4));
        EXPECT_EQ (rig.proc.show().pads().content (4).name, "long");
        rig.tick();
        EXPECT_TRUE (rig.editor->padGrid().shownTile (4).info.startsWith ("Stop it first"))
            << rig.editor->padGrid().shownTile (4).info;

        // Silent: cleared, with its level and switches back to their defaults.
        rig.proc.commands().send (qn::ShowCommand::stopAll());
        rig.harness.run (4800);
        ASSERT_FALSE (rig.proc.voices().isPlaying (4));
        c.empty (rig);
        EXPECT_TRUE (rig.proc.show().pads().content (4).name.isEmpty());
        EXPECT_TRUE (rig.proc.show().pads().content (4).path.isEmpty());
        for (const auto& id : { qn::ids::gain (4), qn::ids::keep (4), qn::ids::loop (4), qn::ids::noTrigger (4) })
        {
            auto* parameter = rig.proc.parameters().getParameter (id);
            EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
        }
    }
}

TEST (PadGrid, LoadOpensTheChooserWhileTheShowSounds)
{
    EditorRig rig;
    rig.loadPad (1, "loaded", 5.0);
    rig.proc.commands().send (qn::ShowCommand::fire (1));
    rig.harness.run (64);
    rig.editor->select (3);
    click (rig.probe->loadButton());
    ASSERT_EQ (rig.chooserTitles.size(), 1u);
    EXPECT_EQ (rig.chooserTitles[0], "Choose an audio file for pad 4");
}

TEST (PadGrid, DragStartsAtSevenPixelsRounded)
{
    struct Case
    {
        juce::Point<int> offset;
        bool starts;
    };
    // Distances 6, 6.40, 6.32 stay below; 7, 7.07 and 6.71 round to 7.
    const Case cases[] = { { { 6, 0 }, false }, { { 5, 4 }, false }, { { 6, 2 }, false }, { { 7, 0 }, true },
                           { { 0, -7 }, true }, { { 5, 5 }, true },  { { 6, 3 }, true } };
    for (const auto& c : cases)
    {
        EditorRig rig;
        rig.loadPad (2, "three");
        const auto from = handleOf (2);
        rig.press (from);
        rig.dragTo (from, from + c.offset);
        EXPECT_EQ (rig.probe->dragging(), c.starts) << c.offset.toString();
        rig.release (from, from + c.offset);
        EXPECT_FALSE (rig.probe->dragging());
        EXPECT_EQ (rig.proc.show().pads().content (2).name, "three");
    }
}

TEST (PadGrid, DraggingOnePadOntoAnotherSwapsContentVoicesAndParameters)
{
    struct Case
    {
        const char* what;
        bool targetLoaded;
    };
    for (const auto& c : { Case { "swap", true }, Case { "move", false } })
    {
        EditorRig rig;
        rig.loadPad (2, "three", 5.0);
        if (c.targetLoaded)
            rig.loadPad (8, "nine", 5.0);
        rig.harness.setParameter (qn::ids::gain (2), -3.0f);
        rig.harness.setParameter (qn::ids::keep (2), 1.0f);
        rig.harness.setParameter (qn::ids::gain (8), -9.0f);
        rig.harness.setParameter (qn::ids::loop (8), 1.0f);
        rig.harness.setParameter (qn::ids::noTrigger (8), 1.0f);
        rig.proc.commands().send (qn::ShowCommand::fire (2));
        rig.harness.run (64);
        ASSERT_TRUE (rig.proc.voices().isPlaying (2));

        GestureCounter gestures (rig.proc);
        const auto from = handleOf (2);
        const auto to = body (8);
        rig.press (from);
        rig.dragTo (from, to);
        EXPECT_EQ (rig.probe->dragOverPad(), 8);
        rig.release (from, to);

        EXPECT_EQ (rig.proc.show().pads().content (8).name, "three") << c.what;
        EXPECT_EQ (rig.proc.show().pads().content (2).name, c.targetLoaded ? "nine" : "") << c.what;
        EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::gain (8)), -3.0f);
        EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::keep (8)), 1.0f);
        EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::loop (8)), 0.0f);
        EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::gain (2)), -9.0f);
        EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::loop (2)), 1.0f);
        EXPECT_FLOAT_EQ (value (rig.proc, qn::ids::noTrigger (2)), 1.0f);
        EXPECT_EQ (gestures.begun, 8);
        EXPECT_EQ (gestures.ended, 8);
        EXPECT_EQ (rig.probe->selectedPad(), 8);
        EXPECT_EQ (rig.probe->dragFromPad(), -1);
        EXPECT_EQ (rig.probe->dragOverPad(), -1);

        // The sounding voice went with its pad.
        rig.harness.run (64);
        EXPECT_TRUE (rig.proc.voices().isPlaying (8)) << c.what;
        EXPECT_FALSE (rig.proc.voices().isPlaying (2)) << c.what;
    }
}

TEST (PadGrid, ReleasingADragWhereThereIsNoOtherPadChangesNothing)
{
    for (const auto& end : { body (2), juce::Point<int> { 335, 100 }, juce::Point<int> { 900, 700 } })
    {
        EditorRig rig;
        rig.loadPad (2, "three");
        GestureCounter gestures (rig.proc);
        const auto from = handleOf (2);
        rig.press (from);
        rig.dragTo (from, from + juce::Point<int> (0, 20));
        rig.dragTo (from, end);
        rig.release (from, end);
        EXPECT_EQ (rig.proc.show().pads().content (2).name, "three") << end.toString();
        EXPECT_EQ (gestures.begun, 0);
        EXPECT_FALSE (rig.probe->dragging());
        EXPECT_EQ (rig.probe->dragFromPad(), -1);
    }
}

TEST (PadGrid, HoverOverClearAndHandleBoxesOfPadsWithContent)
{
    EditorRig rig;
    rig.loadPad (5, "six");
    struct Case
    {
        juce::Point<int> at;
        int clear, handle;
    };
    // Pad 6 is empty, so its corners give no hover although the pointer is inside the boxes.
    const Case cases[] = { { clearBoxOf (5), 5, -1 }, { handleOf (5), -1, 5 }, { body (5), -1, -1 },
                           { clearBoxOf (6), -1, -1 }, { handleOf (6), -1, -1 } };
    for (const auto& c : cases)
    {
        rig.editor->padGrid().mouseMove (mouseEvent (rig.editor->padGrid(), c.at));
        EXPECT_EQ (rig.probe->hoverClearPad(), c.clear) << c.at.toString();
        EXPECT_EQ (rig.probe->hoverHandlePad(), c.handle) << c.at.toString();
    }
    // The last case left nothing hovered, so the hover is set again; without it the exit would
    // have nothing to clear.
    rig.editor->padGrid().mouseMove (mouseEvent (rig.editor->padGrid(), clearBoxOf (5)));
    rig.editor->padGrid().mouseExit (mouseEvent (rig.editor->padGrid(), { 990, 0 }));
    EXPECT_EQ (rig.probe->hoverClearPad(), -1);
}

TEST (PadGrid, FileDragInterestGoesByExtensionWhateverTheCase)
{
    EditorRig rig;
#if JUCE_WINDOWS
    constexpr bool onWindows = true;
#else
    constexpr bool onWindows = false;
#endif
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    const Case cases[] = {
        { {}, false },
        { { "/a/notes.txt" }, false },
        { { "/a/noextension" }, false },
        { { "/a/take.WAV" }, true },
        { { "/a/take.Mp3" }, true },
        { { "/a/notes.txt", "/a/loop.flac" }, true },
        { { "/a/x.aif", "/a/y.aiff", "/a/z.m4a" }, true },
        { { "/a/x.ogg" }, true },
        // Core Audio's and FFmpeg's .caf, Media Foundation's .wma: what the system decodes.
        { { "/a/x.caf" }, ! onWindows },
        { { "/a/x.wma" }, onWindows },
        { { "/a/x.wav.txt" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (rig.editor->padGrid().isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",");
}

TEST (PadGrid, FileDragHighlightFollowsThePointerAndLeaves)
{
    EditorRig rig;
    const juce::StringArray files { "/a/take.wav" };
    // The position is passed as separate x and y in the grid's own coordinates, the same ones
    // padAt takes.
    rig.editor->padGrid().fileDragMove (files, body (6).x, body (6).y);
    EXPECT_EQ (rig.probe->dropHoverPad(), 6);
    rig.editor->padGrid().fileDragMove (files, 335, 100);
    EXPECT_EQ (rig.probe->dropHoverPad(), -1);
    // Highlights a pad again first, so that the exit has something to clear.
    rig.editor->padGrid().fileDragMove (files, body (7).x, body (7).y);
    rig.editor->padGrid().fileDragExit (files);
    EXPECT_EQ (rig.probe->dropHoverPad(), -1);
}

TEST (PadGrid, DroppedFilesFillPadsFromTheOneUnderThePointer)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> files;  // "-" is a text file
        int dropPad;
        std::vector<std::pair<int, juce::String>> loaded;
        int selected;
    };
    const Case cases[] = {
        { "three onto pad 15", { "a", "b", "c" }, 14, { { 14, "a" }, { 15, "b" } }, 15 },
        { "a text file and an audio file", { "-", "a" }, 5, { { 5, "a" } }, 5 },
        { "a text file between two audio files", { "a", "-", "b" }, 3, { { 3, "a" }, { 4, "b" } }, 4 },
        { "outside the grid", { "a" }, -1, {}, 0 },
        { "into the gap", { "a" }, -2, {}, 0 },
    };
    for (const auto& c : cases)
    {
        EditorRig rig;
        juce::StringArray paths;
        for (const auto& name : c.files)
        {
            if (name == "-")
            {
                const auto text = rig.harness.temp.file ("notes.txt");
                text.replaceWithText ("not audio");
                paths.add (text.getFullPathName());
            }
            else
            {
                paths.add (rig.audioFile (name).getFullPathName());
            }
        }
        const auto at = c.dropPad >= 0 ? body (c.dropPad) : (c.dropPad == -1 ? juce::Point<int> { 100, 700 } : juce::Point<int> { 335, 100 });
        rig.probe->dropHoverPad() = 3;
        rig.editor->padGrid().filesDropped (paths, at.x, at.y);
        finishLoads (rig.proc);

        EXPECT_EQ (rig.probe->dropHoverPad(), -1) << c.what;
        int filled = 0;
        for (int pad = 0; pad < qn::padsPerPage; ++pad)
            filled += rig.proc.show().pads().content (pad).name.isNotEmpty() ? 1 : 0;
        EXPECT_EQ (filled, (int) c.loaded.size()) << c.what;
        for (const auto& [pad, name] : c.loaded)
            EXPECT_EQ (rig.proc.show().pads().content (pad).name, name) << c.what;
        EXPECT_EQ (rig.probe->selectedPad(), c.selected) << c.what;
    }
}

TEST (PadGrid, ChosenFilesFillPadsFromTheChoosersPad)
{
    EditorRig rig;
    rig.press (body (13));
    ASSERT_EQ (rig.chooserCallbacks.size(), 1u);
    EXPECT_EQ (rig.chooserTitles[0], "Choose an audio file for pad 14");

    juce::Array<juce::URL> chosen;
    chosen.add (juce::URL ("https://example.invalid/remote.wav"));
    chosen.add (juce::URL (rig.harness.temp.file ("absent.wav")));
    for (const auto* name : { "a", "b", "c", "d", "e" })
        chosen.add (juce::URL (rig.audioFile (name)));
    rig.chooserCallbacks[0] (chosen);
    finishLoads (rig.proc);

    EXPECT_EQ (rig.proc.show().pads().content (13).name, "a");
    EXPECT_EQ (rig.proc.show().pads().content (14).name, "b");
    EXPECT_EQ (rig.proc.show().pads().content (15).name, "c");
    EXPECT_EQ (rig.probe->selectedPad(), 15);
}

TEST (PadGrid, OnlyTheLatestChooserDeliversAndCancellingDoesNothing)
{
    EditorRig rig;
    rig.press (body (0));
    rig.press (body (1));
    ASSERT_EQ (rig.chooserCallbacks.size(), 2u);
    const juce::Array<juce::URL> one { juce::URL (rig.audioFile ("late")) };

    rig.chooserCallbacks[0] (one);
    finishLoads (rig.proc);
    EXPECT_TRUE (rig.proc.show().pads().content (0).name.isEmpty());
    rig.chooserCallbacks[1] ({});
    EXPECT_TRUE (rig.proc.show().pads().content (1).name.isEmpty());
    rig.chooserCallbacks[1] (one);
    finishLoads (rig.proc);
    EXPECT_EQ (rig.proc.show().pads().content (1).name, "late");

    // A closed window takes nothing.
    rig.press (body (2));
    auto callback = rig.chooserCallbacks.back();
    rig.editor.reset();
    callback (one);
    finishLoads (rig.proc);
    EXPECT_TRUE (rig.proc.show().pads().content (2).name.isEmpty());
}
} // namespace

namespace
{
// A click while no audio blocks come (a host that stopped, an audio server gone) waits; the
// tile says why, and says it no longer once blocks come again.
TEST (PadGrid, APadWaitingForBlocksThatDoNotComeSaysTheOutputIsAway)
{
    EditorRig rig;
    rig.loadPad (0, "a");
    rig.loadPad (1, "b");
    rig.harness.run (64);
    rig.tick();
    EXPECT_NE (rig.editor->padGrid().shownTile (0).info, "Output away");

    rig.press (body (0));
    rig.release (body (0), body (0));
    ASSERT_EQ (rig.proc.voices().pendingTriggers (0), 1);
    const auto giveUp = juce::Time::getMillisecondCounter() + 30'000;
    while (rig.editor->padGrid().shownTile (0).info != "Output away" && juce::Time::getMillisecondCounter() < giveUp)
    {
        juce::Thread::sleep (20);
        rig.tick();
    }
    EXPECT_EQ (rig.editor->padGrid().shownTile (0).info, "Output away");
    EXPECT_NE (rig.editor->padGrid().shownTile (1).info, "Output away") << "only the pad that waits";

    rig.harness.run (64);
    rig.tick();
    EXPECT_TRUE (rig.proc.voices().isPlaying (0));
    EXPECT_NE (rig.editor->padGrid().shownTile (0).info, "Output away");
}
// A long file's voice that the disk does not keep up with plays silence and its tile says
// so, until the disk has caught up for a moment.
TEST (PadGrid, APadWhoseDiskFallsBehindSaysSo)
{
    EditorRig rig;
    const auto file = writeAudio (rig.harness.temp.file ("long.wav"), Codec::wav, 48000.0, 2,
                                  (int64_t) (qn::streamAfterSeconds + 1.0) * 48000, [] (int, int64_t) { return 0.1f; }, 16);
    ASSERT_TRUE (rig.proc.show().loadPad (0, file));
    rig.loadPad (1, "b");

    // The process has one disk thread: another player's read that stalls holds it up.
    Gate gate;
    gate.at = 1;
    StreamRig other (gate);
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);
    other.publish (0, qn::decodeSample (formats, file));
    other.voices.fire (0);
    other.runBlock (false);
    const auto giveUp = juce::Time::getMillisecondCounter() + 30'000;
    while (! gate.holding && juce::Time::getMillisecondCounter() < giveUp)
        juce::Thread::sleep (1);
    ASSERT_TRUE (gate.holding);

    rig.press (body (0));
    rig.release (body (0), body (0));
    // Past the head, which is all that was read.
    rig.harness.run (6 * 48000);
    rig.tick();
    EXPECT_TRUE (rig.proc.voices().isPlaying (0));
    EXPECT_TRUE (rig.editor->padGrid().shownTile (0).info.startsWith ("Disk too slow")) << rig.editor->padGrid().shownTile (0).info;
    EXPECT_FALSE (rig.editor->padGrid().shownTile (1).info.startsWith ("Disk too slow")) << "only the pad that streams";

    gate.release();
    while (rig.editor->padGrid().shownTile (0).info.startsWith ("Disk too slow") && juce::Time::getMillisecondCounter() < giveUp)
    {
        rig.harness.run (480);
        juce::Thread::sleep (10);
        pumpMessages();
        rig.tick();
    }
    EXPECT_TRUE (rig.proc.voices().isPlaying (0));
    EXPECT_FALSE (rig.editor->padGrid().shownTile (0).info.startsWith ("Disk too slow"));
}

TEST (PadGrid, ATileDrawsWhatTheTickReadSoNoChangeItDrewGoesUnrepainted)
{
    EditorRig rig;
    std::vector<juce::Rectangle<int>> asked;
    rig.editor->onRepaintArea = [&asked] (juce::Rectangle<int> area) { asked.push_back (area); };
    rig.tick();
    const auto tile = qn::tiles::tile (3) + rig.editor->padGrid().getPosition();
    const auto drawnName = [&]
    {
        // A paint between two ticks (a hover, the window uncovered): no tick of its own.
        const auto image = rig.editor->createComponentSnapshot (tile, true, 1.0f);
        return qn::test::inkIn (image, image.getBounds().reduced (10, 40), qn::kPanel);
    };
    const auto emptyInk = drawnName();

    // The pad changes between ticks, and a paint comes first: it draws the tile as the last
    // tick read it (a view read by the paint itself may differ from the tick's, when the pads
    // are busy, and would stay drawn unrepainted).
    rig.loadPad (3, "loaded in between");
    asked.clear();
    EXPECT_EQ (drawnName(), emptyInk);
    rig.tick();
    ASSERT_FALSE (asked.empty()) << "the tick asked for no redraw of the changed tile";
    EXPECT_TRUE (std::any_of (asked.begin(), asked.end(), [&] (const auto& a) { return a.contains (tile); }));
    EXPECT_NE (drawnName(), emptyInk);
    rig.editor->onRepaintArea = nullptr;
}
} // namespace
