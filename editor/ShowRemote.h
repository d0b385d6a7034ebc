#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The REMOTE switch under the other inputs: it starts the remote page's server (saved with
// the session) and shows its link for the phone at once; "Link..." shows the link again.
// Message thread.
class ShowRemote : public juce::Component
{
public:
    static juce::Rectangle<int> area() { return { 14, 262, 170, 26 }; }

    explicit ShowRemote (PadsProcessor& p);

    // Follows a change the processor made (a session restored).
    void tick();
    void resized() override;
    // The link in its call-out, over `parent` (the window).
    void showLink();

    juce::TextButton& remoteButton() { return remote; }
    juce::TextButton& linkButton() { return link; }

private:
    PadsProcessor& proc;
    juce::TextButton remote, link;

    JUCE_DECLARE_NON_COPYABLE (ShowRemote)
};
} // namespace qn
