#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "engine/remote/QrCode.h"
#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The remote page's link, for the phone: its QR code, its address as text, the switch that
// opens it to the network, and "New link", which ends every link given out before. Shown in a
// call-out from the REMOTE switch; follows the server four times a second. Message thread.
class RemoteLink : public juce::Component,
                   private juce::Timer
{
public:
    explicit RemoteLink (PadsProcessor& p);
    ~RemoteLink() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& networkButton() { return network; }
    juce::TextButton& newLinkButton() { return newLink; }
    juce::String addressText() const { return address.getText(); }
    const juce::TextEditor& addressBox() const { return address; }
    juce::String statusText() const { return status.getText(); }
    // Where the code is drawn, quiet zone included.
    juce::Rectangle<int> codeArea() const { return { 20, 44, 240, 240 }; }

private:
    void timerCallback() override;
    void follow();

    PadsProcessor& proc;
    juce::Label title, status, hint;
    juce::TextEditor address;
    juce::TextButton network, newLink;
    juce::String shownAddress;
    std::optional<QrCode> code;
    juce::Image picture;

    JUCE_DECLARE_NON_COPYABLE (RemoteLink)
};
} // namespace qn
