#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/PadGeometry.h"

namespace
{
using qn::test::EditorRig;

juce::Point<int> body (int pad)
{
    return qn::tiles::tile (pad).getCentre();
}

// Puts the message at sample 0 of one block, then runs 64 more samples, so that what it started is
// visible to isPlaying when this returns.
void sendMidi (EditorRig& rig, const juce::MidiMessage& message)
{
    juce::MidiBuffer midi;
    midi.addEvent (message, 0);
    rig.harness.runBlock (midi);
    rig.harness.run (64);
}

void learnOn (EditorRig& rig)
{
    qn::test::click (rig.editor->showInputs().learnButton());
    // A failed ASSERT ends only this helper, not the test that called it.
    ASSERT_TRUE (rig.editor->showInputs().isLearning());
}

TEST (MidiLearn, APickedPadTakesTheNextControlAndPlaysFromItAfterwards)
{
    EditorRig rig;
    rig.loadPad (3, "tone", 5.0);
    learnOn (rig);
    rig.press (body (3));
    rig.harness.run (64);
    EXPECT_FALSE (rig.proc.voices().isPlaying (3)) << "a click while learning picks, never fires";
    // Pads count from 0 in the code and from 1 in the text, so pad 3 reads "Pad 4".
    EXPECT_EQ (rig.editor->showInputs().learnText(), "Pad 4\nPress a MIDI control");

    sendMidi (rig, juce::MidiMessage::controllerEvent (1, 20, 127));
    EXPECT_FALSE (rig.proc.voices().isPlaying (3)) << "what is learnt does not play";
    rig.tick();
    EXPECT_EQ (rig.editor->showInputs().learnText(), juce::String (juce::CharPointer_UTF8 ("Pad 4\nCC 20 \xc2\xb7 ch 1")));
    qn::test::keepRender (rig.render(), "midi-learn");

    // LEARN has to be off before the same message is sent again, or it would be learnt once more
    // instead of firing the pad.
    qn::test::click (rig.editor->showInputs().learnButton());
    sendMidi (rig, juce::MidiMessage::controllerEvent (1, 20, 127));
    EXPECT_TRUE (rig.proc.voices().isPlaying (3));
}

TEST (MidiLearn, TheGlobalButtonsArePickedInsteadOfActingWhileLearning)
{
    struct Case
    {
        const char* what;
        std::function<juce::Button& (EditorRig&)> button;
        int target;
    };
    const Case cases[] = {
        { "FADE ALL", [] (EditorRig& rig) -> juce::Button& { return rig.editor->padPanel().fadeAllButton(); }, qn::midiTarget::fadeAll },
        { "STOP ALL", [] (EditorRig& rig) -> juce::Button& { return rig.editor->padPanel().stopAllButton(); }, qn::midiTarget::stopAll },
        { "MEASURE", [] (EditorRig& rig) -> juce::Button& { return rig.editor->outputStrip().measureButton(); }, qn::midiTarget::measure },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig rig;
        rig.loadPad (0, "tone", 5.0);
        rig.proc.commands().send (qn::ShowCommand::fire (0));
        rig.harness.run (64);
        learnOn (rig);
        qn::test::click (c.button (rig));
        rig.harness.run (48000);
        EXPECT_TRUE (rig.proc.voices().isPlaying (0));
        EXPECT_EQ (rig.proc.measureState(), qn::MeasureState::idle);
        EXPECT_EQ (rig.proc.midiBindings().learning(), c.target);
        EXPECT_TRUE (rig.editor->showInputs().learnText().startsWith (c.what));

        sendMidi (rig, juce::MidiMessage::noteOn (16, 99, (juce::uint8) 5));
        rig.tick();
        ASSERT_TRUE (rig.proc.midiBindings().boundTo (c.target).has_value());
        EXPECT_TRUE (*rig.proc.midiBindings().boundTo (c.target) == (qn::MidiControl { qn::MidiControl::Kind::note, 15, 99 }));

        // LEARN off: the button acts again.
        qn::test::click (rig.editor->showInputs().learnButton());
        EXPECT_EQ (rig.proc.midiBindings().learning(), -1);
    }
}

TEST (MidiLearn, ABoundPadShowsItsControlAndIsRelearntOnlyWhenAsked)
{
    EditorRig rig;
    rig.loadPad (5, "tone", 5.0);
    rig.proc.midiBindings().bind (5, { qn::MidiControl::Kind::controller, 1, 20 });
    auto& inputs = rig.editor->showInputs();
    learnOn (rig);
    rig.press (body (5));
    EXPECT_EQ (inputs.learnText(), juce::String (juce::CharPointer_UTF8 ("Pad 6\nCC 20 \xc2\xb7 ch 2")));
    EXPECT_EQ (rig.proc.midiBindings().learning(), -1) << "a look at a binding arms nothing";
    sendMidi (rig, juce::MidiMessage::controllerEvent (1, 30, 127));
    rig.tick();
    EXPECT_TRUE (*rig.proc.midiBindings().boundTo (5) == (qn::MidiControl { qn::MidiControl::Kind::controller, 1, 20 }))
        << "a control pressed while looking rebound the pad";

    ASSERT_TRUE (inputs.learnAgainButton().isVisible());
    qn::test::click (inputs.learnAgainButton());
    EXPECT_EQ (inputs.learnText(), "Pad 6\nPress a MIDI control");
    sendMidi (rig, juce::MidiMessage::controllerEvent (1, 30, 127));
    rig.tick();
    EXPECT_TRUE (*rig.proc.midiBindings().boundTo (5) == (qn::MidiControl { qn::MidiControl::Kind::controller, 0, 30 }));
}

TEST (MidiLearn, ForgetUnbindsWhatWasPickedAndItWaitsForAnother)
{
    EditorRig rig;
    rig.loadPad (5, "tone", 5.0);
    rig.proc.midiBindings().bind (5, { qn::MidiControl::Kind::program, 0, 9 });
    learnOn (rig);
    rig.press (body (5));
    ASSERT_TRUE (rig.editor->showInputs().forgetButton().isVisible());
    qn::test::click (rig.editor->showInputs().forgetButton());
    EXPECT_FALSE (rig.proc.midiBindings().boundTo (5).has_value());
    EXPECT_EQ (rig.editor->showInputs().learnText(), "Pad 6\nPress a MIDI control") << "it waits for one";
    EXPECT_FALSE (rig.editor->showInputs().forgetButton().isVisible());

    qn::test::click (rig.editor->showInputs().learnButton());
    sendMidi (rig, juce::MidiMessage::programChange (1, 9));
    EXPECT_FALSE (rig.proc.voices().isPlaying (5));
}

TEST (MidiLearn, TheListShowsEveryBindingAndItsRowsPickWhatTheyName)
{
    EditorRig rig;
    auto& bindings = rig.proc.midiBindings();
    bindings.bind (0, { qn::MidiControl::Kind::note, 0, 36 });
    bindings.bind (11, { qn::MidiControl::Kind::controller, 1, 20 });
    bindings.bind (qn::midiTarget::stopAll, { qn::MidiControl::Kind::program, 15, 4 });
    auto& inputs = rig.editor->showInputs();
    EXPECT_FALSE (inputs.bindingsList().isVisible()) << "the list is part of LEARN";
    learnOn (rig);
    ASSERT_TRUE (inputs.bindingsList().isVisible());
    EXPECT_FALSE (inputs.oscButton().isVisible()) << "the list takes the OSC switches' place";
    const auto rows = inputs.bindingRows();
    ASSERT_EQ (rows.size(), 3);
    EXPECT_TRUE (rows[0].startsWith ("Pad 1  ")) << rows[0];
    EXPECT_TRUE (rows[1].startsWith ("Pad 12  CC 20")) << rows[1];
    EXPECT_TRUE (rows[2].startsWith ("STOP ALL  ")) << rows[2];
    qn::test::keepRender (rig.render(), "midi-learn-list");

    // A click on a row picks what it names, as a click on the pad does.
    auto& list = inputs.bindingsList();
    list.getModel()->listBoxItemClicked (1, qn::test::mouseEvent (list, list.getRowPosition (1, false).getCentre()));
    EXPECT_TRUE (inputs.learnText().startsWith ("Pad 12\nCC 20")) << inputs.learnText();
    EXPECT_EQ (bindings.learning(), -1);
    qn::test::click (inputs.forgetButton());
    EXPECT_FALSE (bindings.boundTo (11).has_value());
    EXPECT_EQ (inputs.bindingRows().size(), 2);

    qn::test::click (inputs.learnButton());
    EXPECT_TRUE (inputs.oscButton().isVisible());
    EXPECT_FALSE (inputs.bindingsList().isVisible());
}

TEST (MidiLearn, AWindowClosedWhileLearningLeavesNoControlSwallowed)
{
    EditorRig rig;
    rig.loadPad (0, "tone", 5.0);
    learnOn (rig);
    // Pad 7 is empty: a pad needs no sound to be picked.
    rig.press (body (7));
    ASSERT_EQ (rig.proc.midiBindings().learning(), 7);
    rig.reopen();
    EXPECT_EQ (rig.proc.midiBindings().learning(), -1);
    EXPECT_FALSE (rig.editor->showInputs().isLearning());
    // Nothing is bound in this test, yet note 36 on channel 1 reaches pad 0. Were learning still
    // on, pad 7 would take the note.
    sendMidi (rig, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100));
    EXPECT_TRUE (rig.proc.voices().isPlaying (0));
    EXPECT_FALSE (rig.proc.midiBindings().boundTo (7).has_value());
}
} // namespace
