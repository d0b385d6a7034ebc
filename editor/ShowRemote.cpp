/*
 * Switches the remote page on and off and opens its link in a call-out. The processor's remote
 * holds the state: a click writes to it, and tick() copies it back to the switch and the link
 * button.
 */
#include "editor/ShowRemote.h"

#include "editor/Controls.h"
#include "editor/RemoteLink.h"

namespace qn
{
ShowRemote::ShowRemote (PadsProcessor& p) : proc (p)
{
    addToggle (*this, remote, "REMOTE", false);
    remote.setTooltip ("Serves a page that fires the pads from a phone or tablet, locked by a secret link");
    remote.onClick = [this] {
        // The current settings are fetched and changed in one field, so the others go back as they
        // were.
        auto settings = proc.remote().settings();
        settings.on = remote.getToggleState();
        proc.remote().setSettings (settings);
        link.setEnabled (settings.on);
        if (settings.on)
            showLink();
    };
    link.setButtonText ("Link...");
    link.setTooltip ("Shows the page's address and its QR code");
    link.onClick = [this] { showLink(); };
    addAndMakeVisible (link);
    for (auto* button : { &remote, &link })
        button->setWantsKeyboardFocus (false);
    tick();
}

void ShowRemote::tick()
{
    const auto on = proc.remote().settings().on;
    // Sent without notification, so following the state does not run the click handler and open
    // the link.
    remote.setToggleState (on, juce::dontSendNotification);
    link.setEnabled (on);
}

void ShowRemote::showLink()
{
    // A call-out takes the keys, which only a window on the screen can give.
    auto* window = getParentComponent();
    if (window == nullptr || ! window->isShowing())
        return;
    // The button's bounds are relative to this component and the call-out is placed in its parent,
    // hence the conversion.
    juce::CallOutBox::launchAsynchronously (std::make_unique<RemoteLink> (proc),
                                            window->getLocalArea (this, link.getBounds()), window);
}

void ShowRemote::resized()
{
    remote.setBounds (10, 0, 70, 26);
    link.setBounds (86, 0, getWidth() - 96, 26);
}
} // namespace qn
