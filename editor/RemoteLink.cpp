#include "editor/RemoteLink.h"

#include "editor/Controls.h"

namespace qn
{
RemoteLink::RemoteLink (PadsProcessor& p) : proc (p)
{
    title.setText ("Pads on a phone", juce::dontSendNotification);
    title.setFont (juce::Font (16.0f, juce::Font::bold));
    title.setColour (juce::Label::textColourId, kCyan);
    addAndMakeVisible (title);

    // Whole, on as many lines as it takes, and selectable to copy: it is typed where the camera
    // cannot read the code.
    address.setMultiLine (true, true);
    address.setReadOnly (true);
    address.setCaretVisible (false);
    address.setScrollbarsShown (false);
    address.setJustification (juce::Justification::centred);
    address.setFont (juce::Font (12.0f));
    address.setTooltip ("Open this address on the phone, or scan the code with its camera");
    addAndMakeVisible (address);

    for (auto* label : { &status, &hint })
    {
        label->setFont (juce::Font (12.0f));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, kCream.withAlpha (0.8f));
        addAndMakeVisible (*label);
    }
    hint.setText ("Anyone with this link can fire the pads.\nNew link ends every link given out.", juce::dontSendNotification);

    addToggle (*this, network, "Allow devices on the network", true);
    network.setTooltip ("Listen on every network address, so that a phone on the same network can connect");
    network.setToggleState (proc.remote().settings().fromNetwork, juce::dontSendNotification);
    network.onClick = [this] {
        auto settings = proc.remote().settings();
        settings.fromNetwork = network.getToggleState();
        proc.remote().setSettings (settings);
        follow();
    };
    newLink.setButtonText ("New link");
    newLink.setTooltip ("Makes a new secret address: pages opened with the old one stop working");
    newLink.onClick = [this] {
        proc.remote().newToken();
        follow();
    };
    addAndMakeVisible (newLink);

    setSize (280, 466);
    follow();
    startTimer (250);
}

RemoteLink::~RemoteLink()
{
    // Ends the ticks before the labels and buttons that follow() writes to are destroyed.
    stopTimer();
}

void RemoteLink::timerCallback()
{
    follow();
}

void RemoteLink::follow()
{
    const auto& remote = proc.remote();
    const auto link = remote.address();
    if (link != shownAddress)
    {
        shownAddress = link;
        address.setText (link.isEmpty() ? "Not listening" : link, false);
        // The code stays empty for two reasons: there is no address, or none could be made from
        // it. paint() tells them apart by shownAddress and words its message accordingly.
        code = link.isEmpty() ? std::nullopt : QrCode::of (link.toStdString());
        picture = {};
        if (code.has_value())
        {
            // Four white modules are added on each side: a code 25 modules wide gives a picture 33
            // pixels wide, and its module (0, 0) lands on pixel (4, 4).
            const auto side = code->size() + 8;
            picture = juce::Image (juce::Image::RGB, side, side, false);
            picture.clear (picture.getBounds(), juce::Colours::white);
            for (int y = 0; y < code->size(); ++y)
                for (int x = 0; x < code->size(); ++x)
                    if (code->dark (x, y))
                        picture.setPixelAt (x + 4, y + 4, juce::Colours::black);
        }
        repaint (codeArea());
    }
    // Without a notification, so showing the current setting does not run onClick and write the
    // settings back on each tick.
    network.setToggleState (remote.settings().fromNetwork, juce::dontSendNotification);
    const auto& serverStatus = remote.status();
    juce::String text;
    // Off is tested first, so a remote that is switched off says so instead of showing the
    // server's own text.
    if (! remote.settings().on)
        text = "REMOTE is off";
    else if (! serverStatus.listening)
        text = juce::String (serverStatus.text);
    else
    {
        const auto clients = remote.clients();
        // A server text other than "Listening" is added in brackets after the port. With port 9000
        // and two clients the line starts with "Port 9000" and ends with "2 pages open"; with none
        // it ends with "no phone yet".
        text = "Port " + juce::String (serverStatus.port) + (serverStatus.text == "Listening" ? "" : " (" + juce::String (serverStatus.text) + ")")
               + juce::String::fromUTF8 ("  \xc2\xb7  ") + (clients == 0 ? juce::String ("no phone yet") : juce::String (clients) + (clients == 1 ? " page open" : " pages open"));
    }
    status.setText (text, juce::dontSendNotification);
}

void RemoteLink::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    if (! code.has_value())
    {
        g.setColour (kCream.withAlpha (0.6f));
        g.setFont (juce::Font (13.0f));
        g.drawFittedText (shownAddress.isEmpty() ? "Not listening" : "No QR code here (libqrencode is missing): type the address",
                          codeArea().reduced (20), juce::Justification::centred, 4);
        return;
    }
    // One pixel per module, dark on white with the four-module quiet zone a camera needs,
    // scaled up without smoothing: drawn module by module, the window's scale shades the
    // edges between modules and blurs the code for a camera.
    g.setColour (juce::Colours::white);
    g.fillRect (codeArea());
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (picture, codeArea().toFloat(), juce::RectanglePlacement::centred);
}

void RemoteLink::resized()
{
    title.setBounds (10, 8, getWidth() - 20, 26);
    address.setBounds (10, 290, getWidth() - 20, 44);
    network.setBounds (10, 340, getWidth() - 20, 26);
    status.setBounds (0, 370, getWidth(), 20);
    newLink.setBounds (70, 394, getWidth() - 140, 24);
    hint.setBounds (0, 422, getWidth(), 36);
}
} // namespace qn
