#include "editor/KeyFocus.h"

namespace qn
{
bool isTextEntry (const juce::Component* c, const juce::Component* window)
{
    for (; c != nullptr && c != window; c = c->getParentComponent())
    {
        if (dynamic_cast<const juce::TextEditor*> (c) != nullptr)
            return true;
        if (const auto* label = dynamic_cast<const juce::Label*> (c); label != nullptr && label->isBeingEdited())
            return true;
    }
    return false;
}

void giveKeysToWindow (juce::Component& from)
{
    for (auto* c = from.getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (c->getWantsKeyboardFocus())
        {
            // Only a window on a screen can hold the focus.
            if (c->isShowing())
                c->grabKeyboardFocus();
            return;
        }
    }
}

KeyKeeper::KeyKeeper (juce::Component& w) : window (w)
{
    window.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyKeeper::~KeyKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    window.removeMouseListener (this);
}

// Runs after the clicked control has taken the focus, or passed it to a neighbour that wants it
// (a click on a switch handed the keys to the nearest text field).
void KeyKeeper::mouseDown (const juce::MouseEvent& e)
{
    if (! isTextEntry (e.originalComponent, &window))
        takeKeys();
}

void KeyKeeper::globalFocusChanged (juce::Component* focused)
{
    if (focused == &window || isTextEntry (focused, &window))
        return;
    if (focused != nullptr && ! window.isParentOf (focused))
        return;
    // Only while the user works in this window: never take the focus from another one.
    auto* peer = window.getPeer();
    if (peer != nullptr && peer->isFocused())
        takeKeys();
}

// Never from a dialog or a menu in front: it keeps its keys (Esc and Shift+Esc reach the
// window through it, LiveControls.h).
void KeyKeeper::takeKeys()
{
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return;
    if (window.isShowing() && ! window.hasKeyboardFocus (false))
        window.grabKeyboardFocus();
}
} // namespace qn
