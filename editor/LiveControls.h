#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace qn
{
// STOP ALL and FADE ALL stay live above every dialog and menu (a file chooser, a question, an
// alert, a call-out, the audio settings, a menu; the framework's and ours): a show goes on
// while a dialog waits for its answer. Each window registers the controls that stay live and
// its keys; while a modal component is in front, a gate above it lets clicks through to those
// controls and hands the keys the dialog leaves (and Esc and Shift+Esc before the dialog sees
// them) to the registered windows.
// Message thread.
class LiveControls
{
public:
    // `keys` says whether it took a key; it is asked for Esc and Shift+Esc from inside a dialog.
    LiveControls (std::vector<juce::Component*> controls, std::function<bool (const juce::KeyPress&)> keys);
    ~LiveControls();

    // Puts a gate above the modal component in front, when there is one without a gate and a
    // window has registered, and moves a dialog window that covers a live control beside it.
    // Called by each window's tick and after it opens a dialog.
    static void gateCurrentModal();

    // Whether a click on `target` reaches it whatever is modal.
    static bool isLive (const juce::Component* target);
    // Offers the key to the registered windows; true when one took it.
    static bool offerKey (const juce::KeyPress& key);

private:
    static void keepClearOfLiveControls (juce::Component& dialog);

    std::vector<juce::Component::SafePointer<juce::Component>> live;
    std::function<bool (const juce::KeyPress&)> takeKey;

    JUCE_DECLARE_NON_COPYABLE (LiveControls)
};
} // namespace qn
