#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/PadGeometry.h"
#include "editor/Palette.h"

namespace
{
using qn::test::EditorRig;

// Hands a key to `target` and then to its parents until one takes it, as the window's peer
// does with the component that has the keyboard focus.
bool pressKey (juce::Component& target, const juce::KeyPress& key)
{
    for (auto* c = &target; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed (key))
            return true;
    return false;
}

// Lets go of every key, as the peer tells the window.
void releaseKeys (EditorRig& rig)
{
    rig.editor->keyStateChanged (false);
}

// Uses the character both as key code and as text. An upper-case letter comes without the shift
// modifier, as with Caps Lock on.
juce::KeyPress typed (char c, juce::ModifierKeys mods = {})
{
    return juce::KeyPress ((int) c, mods, (juce::juce_wchar) c);
}

// The switch is set on the processor; the tick lets the open editor follow it.
void keysOn (EditorRig& rig)
{
    rig.proc.setKeysPlayPads (true);
    rig.tick();
}

TEST (PadKeys, TheGridsKeysFireTheirPadsFromAnyControlWithTheFocus)
{
    struct Case
    {
        juce::KeyPress key;
        int pad;
    };
    const Case cases[] = {
        { typed ('1'), 0 },  { typed ('4'), 3 },  { typed ('q'), 4 },  { typed ('R'), 7 },
        { typed ('a'), 8 },  { typed ('f'), 11 }, { typed ('z'), 12 }, { typed ('V'), 15 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        EditorRig rig;
        keysOn (rig);
        rig.loadPad (c.pad, "tone", 5.0);
        // The focus on a button of the panel: the key passes it by to the window.
        EXPECT_TRUE (pressKey (rig.editor->padPanel().fadeAllButton(), c.key));
        rig.harness.run (64);
        EXPECT_TRUE (rig.proc.voices().isPlaying (c.pad));
        EXPECT_EQ (rig.editor->selected(), c.pad);
        for (int other = 0; other < qn::padsPerPage; ++other)
        {
            if (other != c.pad)
            {
                EXPECT_FALSE (rig.proc.voices().isPlaying (other)) << other;
            }
        }
    }
}

TEST (PadKeys, KeysThatAreNotThePadsArePassedOn)
{
    struct Case
    {
        const char* what;
        bool keysOn;
        juce::KeyPress key;
    };
    const Case cases[] = {
        { "KEYS off", false, typed ('q') },
        { "KEYS off, Esc", false, juce::KeyPress (juce::KeyPress::escapeKey) },
        { "Ctrl+Q, the host's", true, typed ('q', juce::ModifierKeys::ctrlModifier) },
        { "Alt+1", true, typed ('1', juce::ModifierKeys::altModifier) },
        { "a key of no pad", true, typed ('t') },
        { "space", true, juce::KeyPress (juce::KeyPress::spaceKey) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig rig;
        rig.proc.setKeysPlayPads (c.keysOn);
        // Pads 4 and 0 are the ones that Q and 1 would fire, so both are loaded and a wrongly
        // taken key would be heard.
        rig.loadPad (4, "tone", 5.0);
        rig.loadPad (0, "other", 5.0);
        // False hands the key on, so that the host can still use it.
        EXPECT_FALSE (rig.editor->keyPressed (c.key));
        rig.harness.run (64);
        EXPECT_FALSE (rig.proc.voices().isPlaying (4));
        EXPECT_FALSE (rig.proc.voices().isPlaying (0));
    }
}

TEST (PadKeys, AHeldKeyFiresOnceAndAgainOnlyAfterItIsLetGo)
{
    EditorRig rig;
    keysOn (rig);
    rig.loadPad (4, "tone", 5.0);
    // Short enough for the fade to be over well within the 4800 samples run below.
    rig.harness.setParameter (qn::ids::fade, 10.0f);
    // The platform repeats a held key: one fire.
    for (int repeat = 0; repeat < 5; ++repeat)
        EXPECT_TRUE (rig.editor->keyPressed (typed ('q')));
    rig.harness.run (4800);
    EXPECT_TRUE (rig.proc.voices().isPlaying (4));
    // Let go and pressed again: as a second click, it fades the pad out.
    releaseKeys (rig);
    EXPECT_TRUE (rig.editor->keyPressed (typed ('q')));
    rig.harness.run (4800);
    EXPECT_FALSE (rig.proc.voices().isPlaying (4));
}

TEST (PadKeys, EscFadesAllAndShiftEscStopsAll)
{
    for (const auto shift : { false, true })
    {
        SCOPED_TRACE (shift ? "Shift+Esc" : "Esc");
        EditorRig rig;
        keysOn (rig);
        rig.harness.setParameter (qn::ids::fadeAllTime, 1.0f);
        rig.harness.setParameter (qn::ids::fade, 10.0f);
        // Kept playing, so that the second start leaves the first sounding.
        for (const auto pad : { 2, 9 })
        {
            rig.loadPad (pad, "tone" + juce::String (pad), 5.0);
            rig.harness.setParameter (qn::ids::keep (pad), 1.0f);
            rig.proc.commands().send (qn::ShowCommand::fire (pad));
        }
        rig.harness.run (64);
        ASSERT_TRUE (rig.proc.voices().isPlaying (2) && rig.proc.voices().isPlaying (9));

        const auto mods = shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        EXPECT_TRUE (rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)));
        rig.harness.run (4800);
        // STOP ALL ends within the pads' short Fade Out; FADE ALL's second still sounds after
        // a tenth of it.
        EXPECT_EQ (rig.proc.voices().isPlaying (2), ! shift);
        EXPECT_EQ (rig.proc.voices().isPlaying (9), ! shift);
        rig.harness.run (48000);
        EXPECT_FALSE (rig.proc.voices().isPlaying (2));
        EXPECT_FALSE (rig.proc.voices().isPlaying (9));
    }
}

TEST (PadKeys, AKeyOnAnEmptyOrMissingPadSelectsItAndOpensNoDialog)
{
    EditorRig rig;
    keysOn (rig);
    rig.proc.show().markPadMissing (5, "/nowhere/gone.wav");
    for (const auto& [key, pad] : { std::pair { typed ('w'), 5 }, std::pair { typed ('x'), 13 } })
    {
        EXPECT_TRUE (rig.editor->keyPressed (key));
        EXPECT_EQ (rig.editor->selected(), pad);
        releaseKeys (rig);
    }
    EXPECT_TRUE (rig.chooserTitles.empty());
}

TEST (PadKeys, TheSwitchIsSavedWithTheSessionAndDefaultsByHost)
{
    EditorRig rig;
    EXPECT_FALSE (rig.proc.keysPlayPads()) << "a plug-in leaves the keys to its host";
    qn::test::click (rig.editor->showInputs().keysButton());
    EXPECT_TRUE (rig.proc.keysPlayPads());

    juce::MemoryBlock saved;
    rig.proc.getStateInformation (saved);
    qn::PadsProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (restored.keysPlayPads());

    // A session from before the switch: the host's default.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    xml->removeAttribute ("keys");
    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*xml, old);
    // The switch is on at this point, so false shows that a session without the attribute brings
    // the default back and doesn't just keep the current state.
    rig.proc.setStateInformation (old.getData(), (int) old.getSize());
    EXPECT_FALSE (rig.proc.keysPlayPads());
    rig.tick();
    EXPECT_FALSE (rig.editor->showInputs().keysButton().getToggleState());

    // JUCE applies this type to the processors made next, so it is set for one construction and
    // put back at once; otherwise later ones would also count as the app.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    qn::PadsProcessor app;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    EXPECT_TRUE (app.keysPlayPads()) << "the app plays from the keys at once";
    // The same old session leaves the keys on here, as the default depends on the host and not on
    // the session.
    app.setStateInformation (old.getData(), (int) old.getSize());
    EXPECT_TRUE (app.keysPlayPads());
}

TEST (PadKeys, EachTileShowsItsKeyOnlyWhileTheKeysPlay)
{
    EditorRig rig;
    rig.loadPad (0, "tone", 5.0);
    const auto off = rig.render();
    keysOn (rig);
    const auto on = rig.render();
    qn::test::keepRender (on, "keys-on");
    // Pad 0 is loaded, the other two are empty: the key is drawn in both states.
    for (const auto pad : { 0, 6, 15 })
    {
        const auto cap = qn::tiles::keyCap (pad);
        // Both counts use the same reference colour, the cap's top left pixel in the picture
        // without keys. So the first finds nothing drawn there, and the second only what the
        // switch has added.
        EXPECT_EQ (qn::test::inkIn (off, cap, off.getPixelAt (cap.getX(), cap.getY())), 0) << pad;
        EXPECT_GT (qn::test::inkIn (on, cap, off.getPixelAt (cap.getX(), cap.getY())), 12) << pad;
    }
}
} // namespace
