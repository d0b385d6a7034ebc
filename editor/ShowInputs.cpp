#include "editor/ShowInputs.h"

#include "editor/Controls.h"

namespace qn
{
ShowInputs::ShowInputs (PadsProcessor& p) : proc (p)
{
    addToggle (*this, keys, "KEYS", false);
    keys.setTooltip ("Keys 1-4, Q-R, A-F and Z-V fire the pads as they lie; Esc fades all, Shift+Esc stops all");
    keys.setToggleState (proc.keysPlayPads(), juce::dontSendNotification);
    keys.onClick = [this] { proc.setKeysPlayPads (keys.getToggleState()); };
    // A click leaves the keys with the window, not with the switch.
    keys.setWantsKeyboardFocus (false);
}

void ShowInputs::tick()
{
    if (keys.getToggleState() != proc.keysPlayPads())
        keys.setToggleState (proc.keysPlayPads(), juce::dontSendNotification);
}

void ShowInputs::resized()
{
    keys.setBounds (10, 6, getWidth() - 20, 28);
}
} // namespace qn
