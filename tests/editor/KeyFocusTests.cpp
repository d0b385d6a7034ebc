// Where the window's keys go after real clicks: events handed to the window's screen peer, so
// that the framework routes them and moves the focus as it does for a user. Needs a screen.
#include <gtest/gtest.h>

#include <functional>

#include "ScreenInput.h"

namespace
{
using OnScreen = qn::test::ScreenInput;

// Clicks into a text field and waits (5 s at most) for it to hold the keys: the screen hands
// the focus over by a round trip of its own, which a busy machine makes late.
bool clickInto (OnScreen& screen, juce::TextEditor& field)
{
    // The field asks the X server for the window's focus and has it once the server says so;
    // a busy machine's server can leave a request unanswered, as a user would click again.
    for (int attempt = 0; attempt < 5 && ! field.hasKeyboardFocus (true); ++attempt)
    {
        screen.click (field);
        for (int i = 0; i < 100 && ! field.hasKeyboardFocus (true); ++i)
        {
            qn::test::pumpMessages();
            juce::Thread::sleep (10);
        }
    }
    return field.hasKeyboardFocus (true);
}

TEST (OnScreenKeyFocus, TheKeysReachThePadsAfterAClickOnAnyControl)
{
    struct Case
    {
        const char* what;
        std::function<juce::Component& (qn::PadsEditor&)> control;
        int clicks;
    };
    const Case cases[] = {
        { "LEARN, twice", [] (qn::PadsEditor& e) -> juce::Component& { return e.showInputs().learnButton(); }, 2 },
        { "KEYS, twice", [] (qn::PadsEditor& e) -> juce::Component& { return e.showInputs().keysButton(); }, 2 },
        { "OSC, twice", [] (qn::PadsEditor& e) -> juce::Component& { return e.showInputs().oscButton(); }, 2 },
        { "From the network, twice", [] (qn::PadsEditor& e) -> juce::Component& { return e.showInputs().networkButton(); }, 2 },
        { "the pad's Gain", [] (qn::PadsEditor& e) -> juce::Component& { return e.padPanel().gainSlider(); }, 1 },
        { "the Group box", [] (qn::PadsEditor& e) -> juce::Component& { return e.outputStrip().groupBox(); }, 1 },
        { "the window's backdrop", [] (qn::PadsEditor& e) -> juce::Component& { return e; }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OnScreen screen;
        auto& rig = screen.rig;
        rig.harness.setParameter (qn::ids::fadeAllTime, 2.0f);
        rig.loadPad (0, "tone", 5.0);
        const auto port = rig.editor->showInputs().portBox().getText();
        auto& control = c.control (*rig.editor);
        for (int i = 0; i < c.clicks; ++i)
            screen.click (control);
        // A box's menu closed by itself, as by a click outside it.
        juce::PopupMenu::dismissAllActiveMenus();
        qn::test::pumpMessages();
        ASSERT_TRUE (rig.proc.keysPlayPads());

        screen.type ('1');
        rig.harness.run (64);
        EXPECT_TRUE (rig.proc.voices().isPlaying (0)) << "the pad's key did not fire it";
        screen.escape();
        rig.harness.run (64);
        EXPECT_TRUE (rig.proc.voices().voice (0).fadeAll) << "Esc did not fade all";
        screen.type ('2');
        EXPECT_EQ (rig.editor->showInputs().portBox().getText(), port) << "a key typed into the port";
        EXPECT_FALSE (rig.editor->showInputs().portBox().hasKeyboardFocus (true));
    }
}

TEST (OnScreenKeyFocus, TheFieldTheUserChoseTypesUntilEnterOrEscLeaveIt)
{
    OnScreen screen;
    auto& rig = screen.rig;
    rig.loadPad (0, "tone", 5.0);
    auto& port = rig.editor->showInputs().portBox();
    const auto before = port.getText();

    // Esc forgets what was typed and hands the keys back.
    ASSERT_TRUE (clickInto (screen, port));
    screen.type ('1');
    rig.harness.run (64);
    EXPECT_FALSE (rig.proc.voices().isPlaying (0)) << "a key typed into the field fired a pad";
    EXPECT_NE (port.getText(), before);
    screen.escape();
    EXPECT_EQ (port.getText(), before);
    EXPECT_FALSE (port.hasKeyboardFocus (true));
    screen.type ('1');
    rig.harness.run (64);
    EXPECT_TRUE (rig.proc.voices().isPlaying (0)) << "after Esc the keys did not reach the pads";
    rig.proc.commands().send (qn::ShowCommand::stopAll());
    rig.harness.run (48000);

    // Enter takes what was typed, and hands the keys back.
    ASSERT_TRUE (clickInto (screen, port));
    port.selectAll();
    for (const auto c : { '9', '1', '0', '0' })
        screen.type (c);
    screen.type (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (rig.proc.osc().settings().port, 9100);
    EXPECT_FALSE (port.hasKeyboardFocus (true));
    screen.type ('1');
    rig.harness.run (64);
    EXPECT_TRUE (rig.proc.voices().isPlaying (0)) << "after Enter the keys did not reach the pads";

    // A click elsewhere leaves the field too.
    ASSERT_TRUE (clickInto (screen, port));
    screen.click (rig.editor->showInputs().learnButton());
    screen.click (rig.editor->showInputs().learnButton());
    EXPECT_FALSE (port.hasKeyboardFocus (true));
}
} // namespace
