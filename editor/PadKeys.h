#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qn
{
// The keys that play the show while "KEYS" is on: the grid's shape on the left of the
// keyboard, 1 2 3 4 / Q W E R / A S D F / Z X C V, Esc for FADE ALL and Shift+Esc for STOP
// ALL. The framework hands the window the character a key typed, not the key's place, so on
// other layouts the characters count (AZERTY users press A Z E R on the second row's places
// of Q W E R, and so on). A key with Ctrl, Alt or Cmd is the host's, never a pad's.
struct PadKey
{
    enum class Action { none, pad, fadeAll, stopAll };
    Action action = Action::none;
    int pad = -1;
};

PadKey padKeyFor (const juce::KeyPress& key);

// The key shown in the corner of `pad`'s tile.
juce::String padKeyLabel (int pad);
} // namespace qn
