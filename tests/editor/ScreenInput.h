#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorRig.h"

namespace qn::test
{
// The window on a screen, with the keys on and the focus in it; input is handed to the
// window's screen peer, so that the framework routes it (through modal dialogs, focus and
// parents) as it does a user's. Needs a screen.
struct ScreenInput
{
    ScreenInput();
    ~ScreenInput();

    // A press and a release at the centre of `target`, as the mouse gives them.
    void click (juce::Component& target) { click (target, target.getLocalBounds().getCentre()); }
    void click (juce::Component& target, juce::Point<int> at);
    // The pointer moved onto the centre of `target`, no button pressed.
    void hover (juce::Component& target);
    // A key, to the component with the focus and up its parents; then let go.
    void type (const juce::KeyPress& key);
    void type (char c) { type (juce::KeyPress ((int) c, {}, (juce::juce_wchar) c)); }
    void escape (juce::ModifierKeys mods = {}) { type (juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)); }

    EditorRig rig;
};
} // namespace qn::test
