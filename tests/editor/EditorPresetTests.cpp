#include <gtest/gtest.h>

#include "EditorRig.h"

namespace
{
using namespace qn::test;

TEST (EditorPresets, BoxListsPresetsInNaturalOrderAndShowsTheCurrentOne)
{
    EditorRig rig;
    rig.loadPad (0, "intro");
    for (const auto* name : { "Show 10", "Show 2", "alpha" })
        ASSERT_EQ (rig.proc.show().savePreset (name), qn::Show::PresetSave::saved);
    restorePresetName (rig.proc, "Show 2");
    rig.editor->presetBar().refresh();

    auto& box = rig.probe->presetBox();
    ASSERT_EQ (box.getNumItems(), 4);
    EXPECT_EQ (box.getItemText (0), "alpha");
    EXPECT_EQ (box.getItemText (1), "Show 2");
    EXPECT_EQ (box.getItemText (2), "Show 10");
    // Last, after a line: a preset file from anywhere.
    EXPECT_EQ (box.getItemText (3), "Open...");
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (rig.probe->shownPresetName(), "Show 2");

    // A current name that is no file shows as free text; nothing is loaded by refreshing.
    restorePresetName (rig.proc, "A/B");
    rig.editor->presetBar().refresh();
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getText(), "A/B");
    EXPECT_EQ (rig.proc.show().pads().content (0).name, "intro");
}

TEST (EditorPresets, AnOpenedFileIsNamedApartFromTheLibrarysPresetOfTheSameName)
{
    EditorRig rig;
    rig.loadPad (0, "old intro");
    ASSERT_EQ (rig.proc.show().savePreset ("Friday show"), qn::Show::PresetSave::saved);
    // The same show collected elsewhere, with another file.
    const auto stick = rig.harness.temp.file ("SHOW-STICK");
    ASSERT_TRUE (stick.createDirectory());
    ASSERT_TRUE (rig.audioFile ("new intro").copyFileTo (stick.getChildFile ("new intro.wav")));
    const auto preset = stick.getChildFile ("Friday show.qnvorrel");
    ASSERT_TRUE (preset.replaceWithText (R"(<QNVorrelPreset name="Friday show"><Pad index="1" file="new intro.wav"/></QNVorrelPreset>)"));

    auto& box = rig.probe->presetBox();
    const auto shownApart = [&] (const char* when)
    {
        rig.tick();
        EXPECT_EQ (box.getSelectedId(), 0) << when << ": the library's preset shows as chosen";
        EXPECT_EQ (box.getText(), "Friday show (from SHOW-STICK)") << when;
    };
    ASSERT_TRUE (rig.proc.show().openPresetFile (preset));
    shownApart ("opened");
    juce::MemoryBlock session;
    rig.proc.getStateInformation (session);
    rig.proc.setStateInformation (session.getData(), (int) session.getSize());
    rig.editor->presetBar().refresh();
    shownApart ("after a session restore");

    // Saved to the library, it is the library's from then on.
    ASSERT_EQ (rig.proc.show().savePreset ("Friday show collected"), qn::Show::PresetSave::saved);
    rig.tick();
    EXPECT_EQ (box.getText(), "Friday show collected");
    EXPECT_GT (box.getSelectedId(), 0);
}

TEST (EditorPresets, ChoosingAPresetLoadsItAndTypedTextDoesNot)
{
    EditorRig rig;
    rig.loadPad (3, "four");
    rig.harness.setParameter (qn::ids::gain (3), -4.0f);
    ASSERT_EQ (rig.proc.show().savePreset ("Four"), qn::Show::PresetSave::saved);
    rig.proc.show().clearPad (3);
    rig.harness.setParameter (qn::ids::gain (3), 0.0f);
    rig.editor->presetBar().refresh();
    rig.editor->select (3);

    auto& box = rig.probe->presetBox();
    box.setText ("Nothing like it", juce::sendNotificationSync);
    EXPECT_TRUE (rig.proc.show().pads().content (3).name.isEmpty());

    box.setSelectedId (1, juce::sendNotificationSync);
    finishLoads (rig.proc);
    EXPECT_EQ (rig.proc.show().pads().content (3).name, "four");
    EXPECT_EQ (rig.proc.show().presetName(), "Four");
    // The per-pad controls show the loaded values.
    EXPECT_DOUBLE_EQ (rig.probe->gainSlider().getValue(), -4.0);
}

// Opening the box's text editor takes the keyboard focus, which needs a screen.
TEST (OnScreenEditorPresets, SaveWithAnEmptyOrUnusableName)
{
    struct Case
    {
        const char* typed;
        bool opensEditor;
    };
    for (const auto& c : { Case { "", true }, Case { "   ", true }, Case { "???", false } })
    {
        EditorRig rig;
        rig.editor->addToDesktop (0);
        rig.editor->setVisible (true);
        rig.loadPad (0, "intro");
        rig.probe->presetBox().setText (c.typed, juce::dontSendNotification);
        click (rig.probe->saveButton());
        EXPECT_EQ (rig.proc.show().presetFolder().exists(), false) << c.typed;
        EXPECT_EQ (rig.proc.show().presetName(), "") << c.typed;
        // The box's text editor is open for typing only when the name was empty.
        const auto* label = dynamic_cast<juce::Label*> (rig.probe->presetBox().getChildComponent (0));
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->isBeingEdited(), c.opensEditor) << c.typed;
        rig.editor->removeFromDesktop();
    }
}

TEST (EditorPresets, SaveWritesTheTypedNameAndShowsIt)
{
    EditorRig rig;
    rig.loadPad (0, "intro");
    rig.probe->presetBox().setText ("  Evening  ", juce::dontSendNotification);
    click (rig.probe->saveButton());
    EXPECT_TRUE (rig.proc.show().presetFile ("Evening").existsAsFile());
    EXPECT_EQ (rig.proc.show().presetName(), "Evening");
    EXPECT_EQ (rig.probe->presetBox().getSelectedId(), 1);
    EXPECT_EQ (rig.probe->shownPresetName(), "Evening");
}

TEST (EditorPresets, DeleteAsksFirstAndOnlyDeleteDeletes)
{
    struct Case
    {
        const char* current;
        int answer;
        bool deleted;
        const char* nameAfter;
    };
    const Case cases[] = {
        { "Old", 0, false, "Old" },   // Cancel changes nothing
        { "Old", 1, true, "" },       // deleting the current preset empties the name
        { "Other", 1, true, "Other" } // deleting another keeps it
    };
    for (const auto& c : cases)
    {
        EditorRig rig;
        rig.loadPad (0, "intro");
        ASSERT_EQ (rig.proc.show().savePreset ("Other"), qn::Show::PresetSave::saved);
        ASSERT_EQ (rig.proc.show().savePreset ("Old"), qn::Show::PresetSave::saved);
        restorePresetName (rig.proc, c.current);
        rig.editor->presetBar().refresh();
        rig.probe->presetBox().setText ("Old", juce::dontSendNotification);

        click (rig.probe->deleteButton());
        ASSERT_EQ (rig.questions.size(), 1u);
        const auto& question = rig.questions[0];
        EXPECT_EQ (question.getTitle(), "Delete preset");
        EXPECT_EQ (question.getMessage(), "Delete the preset \"Old\"? The audio files are not deleted.");
        EXPECT_EQ (question.getIconType(), juce::MessageBoxIconType::QuestionIcon);
        ASSERT_EQ (question.getNumButtons(), 2);
        EXPECT_EQ (question.getButtonText (0), "Delete");
        EXPECT_EQ (question.getButtonText (1), "Cancel");
        EXPECT_TRUE (rig.proc.show().presetFile ("Old").existsAsFile());

        rig.answers[0] (c.answer);
        EXPECT_EQ (! rig.proc.show().presetFile ("Old").existsAsFile(), c.deleted);
        EXPECT_EQ (rig.proc.show().presetName(), c.nameAfter);
        EXPECT_EQ (rig.probe->presetBox().getNumItems(), c.deleted ? 2 : 3);
        EXPECT_TRUE (rig.proc.show().presetFile ("Other").existsAsFile());
    }
}

TEST (EditorPresets, DeleteAsksNothingForAnUnknownNameAndAnswersReachNoClosedWindow)
{
    EditorRig rig;
    rig.loadPad (0, "intro");
    ASSERT_EQ (rig.proc.show().savePreset ("Kept"), qn::Show::PresetSave::saved);
    rig.editor->presetBar().refresh();

    for (const auto* typed : { "", "kept", "Nope" })
    {
        rig.probe->presetBox().setText (typed, juce::dontSendNotification);
        click (rig.probe->deleteButton());
    }
    EXPECT_TRUE (rig.questions.empty());

    rig.probe->presetBox().setText ("Kept", juce::dontSendNotification);
    click (rig.probe->deleteButton());
    ASSERT_EQ (rig.questions.size(), 1u);
    auto answer = rig.answers[0];
    rig.editor.reset();
    answer (1);
    EXPECT_TRUE (rig.proc.show().presetFile ("Kept").existsAsFile());
}
} // namespace
