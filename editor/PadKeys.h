#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qn
{
// The keys that play the show while "KEYS" is on: the grid's shape on the left of the
// keyboard, 1 2 3 4 / Q W E R / A S D F / Z X C V, Esc for FADE ALL and Shift+Esc for STOP
// ALL, F1 to F8 for the pages and Page Up and Page Down for the previous and next one. The
// framework hands the window the character a key typed, not the key's place, so on
// other layouts the characters count (AZERTY users press A Z E R on the second row's places
// of Q W E R, and so on). A key with Ctrl, Alt or Cmd is the host's, never a pad's.
struct PadKey
{
    enum class Action { none, pad, fadeAll, stopAll, page, pageStep };
    Action action = Action::none;
    // The place on the page shown (0 to 15), the page (0 to 7) or the step (-1 or 1).
    int pad = -1;
};

PadKey padKeyFor (const juce::KeyPress& key);

// The key shown in the corner of `pad`'s tile.
juce::String padKeyLabel (int pad);
} // namespace qn
