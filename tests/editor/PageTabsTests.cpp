#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/PadGeometry.h"

// The page tabs and the tiles of the page shown, driven as a user drives them: clicks on the
// tabs and arrows, a double-click and typing to name a page, the keys, and MIDI learn.
namespace
{
using namespace qn::test;

void clickTab (EditorRig& rig, juce::Rectangle<int> box)
{
    auto& tabs = rig.editor->pageTabs();
    tabs.mouseDown (mouseEvent (tabs, box.getCentre()));
    rig.tick();
}

TEST (PageTabs, ATabShowsItsPagesPadsAndTheSelectionKeepsItsPlace)
{
    EditorRig rig;
    rig.loadPad (2, "opener", 5.0);
    rig.loadPad (qn::padsPerPage + 2, "second page", 5.0);
    rig.editor->select (2);
    rig.tick();
    EXPECT_EQ (rig.editor->padGrid().padAt (qn::tiles::tile (2).getCentre()), 2);

    clickTab (rig, qn::tabs::tab (1));
    EXPECT_EQ (rig.proc.show().pages().current(), 1);
    EXPECT_EQ (rig.editor->padGrid().padAt (qn::tiles::tile (2).getCentre()), qn::padsPerPage + 2);
    EXPECT_EQ (rig.editor->selected(), qn::padsPerPage + 2) << "the selection keeps its place on the page shown";
    EXPECT_EQ (rig.editor->padGrid().shownTile (qn::padsPerPage + 2).name, "second page");

    // A click on a tile of page 2 fires page 2's pad.
    rig.press (qn::tiles::tile (2).getCentre());
    rig.harness.run (64);
    EXPECT_TRUE (rig.proc.voices().isPlaying (qn::padsPerPage + 2));
    EXPECT_FALSE (rig.proc.voices().isPlaying (2));

    // The arrows: back to page 1, which stays the first.
    clickTab (rig, qn::tabs::arrow (-1));
    clickTab (rig, qn::tabs::arrow (-1));
    EXPECT_EQ (rig.proc.show().pages().current(), 0);
    rig.harness.run (64);
    rig.tick();
    const auto& look = rig.editor->pageTabs().shown();
    EXPECT_TRUE (look.sounding[1]) << "the hidden page that sounds carries its mark";
    EXPECT_FALSE (look.sounding[0]);
    keepRender (rig.render(), "page-tabs-hidden-page-sounding");

    // A turn from elsewhere (OSC, MIDI) shows in the window at its next tick.
    rig.proc.commands().send (qn::ShowCommand::page (7));
    rig.tick();
    EXPECT_EQ (rig.editor->pageTabs().shown().current, 7);
    EXPECT_EQ (rig.editor->selected(), 7 * qn::padsPerPage + 2);
}

TEST (PageTabs, ADoubleClickNamesAPageAndEscKeepsTheOldName)
{
    EditorRig rig;
    auto& tabs = rig.editor->pageTabs();
    const struct
    {
        const char* typed;
        bool enter;
        const char* shown;
    } steps[] = {
        { "Sports", true, "Sports" },
        { "Not this", false, "Sports" },
        { "   ", true, "Page 4" },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.typed);
        tabs.mouseDoubleClick (mouseEvent (tabs, qn::tabs::tab (3).getCentre()));
        ASSERT_TRUE (tabs.isRenaming());
        tabs.nameField().setText (s.typed, juce::sendNotification);
        if (s.enter)
            tabs.nameField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            tabs.nameField().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The field tells of Enter and Esc through the message loop.
        pumpMessages();
        EXPECT_FALSE (tabs.isRenaming());
        EXPECT_EQ (rig.proc.show().pages().shownName (3), s.shown);
        rig.tick();
        EXPECT_EQ (tabs.shown().names[3], s.shown);
    }
    rig.proc.show().pages().rename (3, "Sports");
    rig.tick();
    keepRender (rig.render(), "page-tabs-named");
}

TEST (PageTabs, FunctionKeysAndPageKeysTurnThePagesWhileKeysIsOn)
{
    EditorRig rig;
    rig.proc.setKeysPlayPads (true);
    rig.tick();
    const struct
    {
        juce::KeyPress key;
        int page;
    } steps[] = {
        { juce::KeyPress (juce::KeyPress::F3Key), 2 },
        { juce::KeyPress (juce::KeyPress::pageDownKey), 3 },
        { juce::KeyPress (juce::KeyPress::pageUpKey), 2 },
        { juce::KeyPress (juce::KeyPress::F8Key), 7 },
        { juce::KeyPress (juce::KeyPress::pageDownKey), 7 },
        { juce::KeyPress (juce::KeyPress::F1Key), 0 },
    };
    for (const auto& s : steps)
    {
        EXPECT_TRUE (rig.editor->keyPressed (s.key)) << s.key.getTextDescription();
        rig.editor->keyStateChanged (false);
        EXPECT_EQ (rig.proc.show().pages().current(), s.page) << s.key.getTextDescription();
    }

    // A pad's key fires the pad at its place on the page shown.
    rig.loadPad (3 * qn::padsPerPage + 4, "page four q", 5.0);
    EXPECT_TRUE (rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::F4Key)));
    rig.editor->keyStateChanged (false);
    EXPECT_TRUE (rig.editor->keyPressed (juce::KeyPress ('q', {}, 'q')));
    rig.harness.run (64);
    EXPECT_TRUE (rig.proc.voices().isPlaying (3 * qn::padsPerPage + 4));

    rig.proc.setKeysPlayPads (false);
    rig.tick();
    EXPECT_FALSE (rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::F2Key))) << "KEYS off: the host's";
    EXPECT_EQ (rig.proc.show().pages().current(), 3);
}

TEST (PageTabs, MidiLearnTakesATabOrAnArrowForItsControl)
{
    EditorRig rig;
    auto& inputs = rig.editor->showInputs();
    click (inputs.learnButton());
    ASSERT_TRUE (inputs.isLearning());
    clickTab (rig, qn::tabs::tab (4));
    EXPECT_EQ (rig.proc.show().pages().current(), 0) << "while learning, a click on a tab picks it";

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, 127), 0);
    rig.harness.runBlock (midi);
    rig.tick();
    EXPECT_EQ (rig.proc.midiBindings().targetOf ({ qn::MidiControl::Kind::controller, 0, 30 }), qn::midiTarget::firstPage + 4);

    clickTab (rig, qn::tabs::arrow (1));
    juce::MidiBuffer next;
    next.addEvent (juce::MidiMessage::controllerEvent (1, 31, 127), 0);
    rig.harness.runBlock (next);
    rig.tick();
    EXPECT_EQ (rig.proc.midiBindings().targetOf ({ qn::MidiControl::Kind::controller, 0, 31 }), qn::midiTarget::nextPage);

    click (inputs.learnButton());
    ASSERT_FALSE (inputs.isLearning());
    juce::MidiBuffer play;
    play.addEvent (juce::MidiMessage::controllerEvent (1, 30, 127), 0);
    rig.harness.runBlock (play);
    EXPECT_EQ (rig.proc.show().pages().current(), 4);
    EXPECT_TRUE (inputs.bindingRows().joinIntoString ("\n").contains ("Page 5")) << inputs.bindingRows().joinIntoString ("\n");
}
} // namespace
