#include "editor/ShowLock.h"

#include "editor/Controls.h"
#include "editor/Palette.h"

namespace qn
{
ShowLock::ShowLock (PadsProcessor& p) : proc (p)
{
    addToggle (*this, lock, "LOCK", false);
    lock.setColour (juce::TextButton::buttonOnColourId, kOrange);
    lock.setColour (juce::TextButton::textColourOnId, kBg);
    lock.setTooltip ("Keeps the show as it is: pads fire, stop and fade, but nothing is loaded, cleared, moved or re-cued");
    lock.onClick = [this] { proc.show().setLocked (lock.getToggleState()); };

    for (const auto seconds : warnings)
        warning.addItem (seconds == 0 ? juce::String ("Warn off") : "Warn " + juce::String (seconds) + " s", seconds + 1);
    warning.setTooltip ("A sounding pad's tile flashes during its last seconds");
    warning.onChange = [this]
    {
        if (warning.getSelectedId() > 0)
            proc.show().setEndWarningSeconds (warning.getSelectedId() - 1);
    };
    addAndMakeVisible (warning);
    show();
}

void ShowLock::show()
{
    lock.setToggleState (proc.show().isLocked(), juce::dontSendNotification);
    const auto seconds = proc.show().endWarningSeconds();
    if (warning.indexOfItemId (seconds + 1) < 0)
        warning.addItem ("Warn " + juce::String (seconds) + " s", seconds + 1);
    warning.setSelectedId (seconds + 1, juce::dontSendNotification);
}

void ShowLock::tick()
{
    if (lock.getToggleState() != proc.show().isLocked() || warning.getSelectedId() != proc.show().endWarningSeconds() + 1)
        show();
}

void ShowLock::resized()
{
    lock.setBounds (0, 0, 62, 26);
    warning.setBounds (68, 0, 110, 26);
}
} // namespace qn
