// FADE ALL and STOP ALL, by click and by key, with a dialog or a menu in front: the framework's
// own modal components, opened as the window opens them. Needs a screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ScreenInput.h"
#include "editor/Dialogs.h"
#include "editor/PadGeometry.h"

namespace
{
using qn::test::ScreenInput;

struct Dialog
{
    const char* what;
    std::function<void (ScreenInput&, std::unique_ptr<juce::FileChooser>&)> open;
};

const Dialog dialogs[] = {
    { "a question", [] (ScreenInput&, std::unique_ptr<juce::FileChooser>&)
      {
          qn::askWithAlertWindow (juce::MessageBoxOptions().withTitle ("Replace?").withMessage ("Replace the pad?")
                                      .withButton ("Replace").withButton ("Cancel"),
                                  [] (int) {});
      } },
    { "the file chooser", [] (ScreenInput&, std::unique_ptr<juce::FileChooser>& chooser)
      {
          chooser = std::make_unique<juce::FileChooser> ("Load a file", juce::File(), "*.wav", false);
          qn::openFilesWithDialog (*chooser, "Load a file", [] (const juce::Array<juce::URL>&) {});
      } },
    { "the folder chooser", [] (ScreenInput&, std::unique_ptr<juce::FileChooser>& chooser)
      {
          chooser = std::make_unique<juce::FileChooser> ("Search a folder", juce::File(), "", false);
          qn::openFolderWithDialog (*chooser, "Search a folder", [] (const juce::Array<juce::URL>&) {});
      } },
    { "a menu", [] (ScreenInput& screen, std::unique_ptr<juce::FileChooser>&)
      {
          juce::PopupMenu menu;
          menu.addItem (1, "One");
          menu.addItem (2, "Two");
          menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&screen.rig.editor->presetBar()));
          // Opened by no dialog of the window's own: the window's tick gates it.
          screen.rig.tick();
      } },
};

struct Action
{
    const char* what;
    std::function<void (ScreenInput&)> act;
    bool stops;
};

const Action actions[] = {
    { "a click on STOP ALL", [] (ScreenInput& s) { s.click (s.rig.editor->padPanel().stopAllButton()); }, true },
    { "Shift+Esc", [] (ScreenInput& s) { s.escape (juce::ModifierKeys::shiftModifier); }, true },
    { "a click on FADE ALL", [] (ScreenInput& s) { s.click (s.rig.editor->padPanel().fadeAllButton()); }, false },
    { "Esc", [] (ScreenInput& s) { s.escape(); }, false },
};

bool anyModal()
{
    return juce::Component::getNumCurrentlyModalComponents() > 0;
}

void closeEverything()
{
    juce::PopupMenu::dismissAllActiveMenus();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    for (int i = 0; i < 100 && anyModal(); ++i)
    {
        qn::test::pumpMessages();
        juce::Thread::sleep (5);
    }
}

TEST (OnScreenLiveControls, FadeAllAndStopAllActWithAnyDialogInFront)
{
    for (const auto& dialog : dialogs)
    {
        for (const auto& action : actions)
        {
            SCOPED_TRACE (juce::String (dialog.what) + ", " + action.what);
            ScreenInput screen;
            auto& rig = screen.rig;
            rig.harness.setParameter (qn::ids::fadeAllTime, 2.0f);
            rig.harness.setParameter (qn::ids::fade, 10.0f);
            rig.loadPad (0, "tone", 5.0);
            rig.proc.commands().send (qn::ShowCommand::fire (0));
            rig.harness.run (64);
            ASSERT_TRUE (rig.proc.voices().isPlaying (0));

            std::unique_ptr<juce::FileChooser> chooser;
            dialog.open (screen, chooser);
            qn::test::pumpMessages();
            ASSERT_TRUE (anyModal()) << "the dialog did not open";

            action.act (screen);
            rig.harness.run (64);
            if (action.stops)
            {
                rig.harness.run (4800);
                EXPECT_FALSE (rig.proc.voices().isPlaying (0)) << "STOP ALL did not act";
            }
            else
            {
                EXPECT_TRUE (rig.proc.voices().voice (0).fadeAll) << "FADE ALL did not act";
            }
            closeEverything();
            EXPECT_FALSE (anyModal()) << "something stayed modal after the dialog closed";
        }
    }
}

TEST (OnScreenLiveControls, ADialogOpenedFromAMenuLeavesNoMenuDrawnUnderIt)
{
    for (const auto& dialog : { dialogs[0], dialogs[1], dialogs[2] })
    {
        SCOPED_TRACE (dialog.what);
        ScreenInput screen;
        juce::PopupMenu menu;
        menu.addItem (1, "Open...");
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&screen.rig.editor->presetBar()));
        qn::test::pumpMessages();
        std::unique_ptr<juce::FileChooser> chooser;
        dialog.open (screen, chooser);
        qn::test::pumpMessages();
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu stayed open under the dialog";
        closeEverything();
    }
}

TEST (OnScreenLiveControls, OnlyTheTwoControlsPassAndTheWindowIsWholeAgainAfter)
{
    ScreenInput screen;
    auto& rig = screen.rig;
    rig.loadPad (0, "tone", 5.0);
    std::unique_ptr<juce::FileChooser> chooser;
    dialogs[0].open (screen, chooser);
    qn::test::pumpMessages();
    ASSERT_TRUE (anyModal());

    // A pad under a question does not play.
    const auto tile = qn::tiles::tile (0);
    screen.click (rig.editor->padGrid(), tile.getCentre());
    rig.harness.run (64);
    EXPECT_FALSE (rig.proc.voices().isPlaying (0));

    closeEverything();
    ASSERT_FALSE (anyModal());
    screen.click (rig.editor->padGrid(), tile.getCentre());
    rig.harness.run (64);
    EXPECT_TRUE (rig.proc.voices().isPlaying (0)) << "the window stayed blocked after the question closed";
}
} // namespace
