#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qn
{
// Where the window's keys go. The window keeps them, so that the pads' keys, Esc and Shift+Esc
// work after a click on any control, except while the user types in a text field they chose.
// Message thread.

// True when `c`, or a parent of it below `window`, is a text field or a label being edited.
bool isTextEntry (const juce::Component* c, const juce::Component* window);

// Hands the keys back to the nearest parent of `from` that wants the keyboard focus (the
// window): what Enter and Esc do in a text field.
void giveKeysToWindow (juce::Component& from);

// Keeps the keys with `window` after every click inside it on anything but a text field, and
// takes them back when the focus is left nowhere or on a control inside it (a label's editor
// closed, a field emptied of its caret) while the window's own screen window is active.
class KeyKeeper : private juce::MouseListener,
                  private juce::FocusChangeListener
{
public:
    explicit KeyKeeper (juce::Component& window);
    ~KeyKeeper() override;

private:
    void mouseDown (const juce::MouseEvent& e) override;
    void globalFocusChanged (juce::Component* focused) override;
    void takeKeys();

    juce::Component& window;

    JUCE_DECLARE_NON_COPYABLE (KeyKeeper)
};
} // namespace qn
