#include <gtest/gtest.h>

#include "../HttpProbe.h"
#include "../ZbarReader.h"
#include "EditorRig.h"
#include "editor/RemoteLink.h"

namespace
{
using qn::test::EditorRig;

// The call-out appears through the message loop, so pending messages are handled before the
// search. Returns null when no link is open; the link belongs to its call-out, so the pointer is
// good only while that stays open.
qn::RemoteLink* openLink (EditorRig& rig)
{
    qn::test::pumpMessages();
    for (auto* child : rig.editor->getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            for (auto* inside : box->getChildren())
                if (auto* link = dynamic_cast<qn::RemoteLink*> (inside))
                    return link;
    return nullptr;
}

// What a phone's camera would read off the window: the code as drawn, read by zbar.
juce::String scanned (qn::RemoteLink& link)
{
    return qn::test::readWithZbar (link.createComponentSnapshot (link.codeArea(), true, 1.0f));
}

int statusOfPage (const juce::String& address)
{
    const auto url = juce::URL (address);
    // The port is what stands between the last colon and the next slash, so the address must name
    // its port and have no colon after it. An address ending in ":9001/abc" gives port 9001 and
    // path "/abc".
    const auto port = address.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("/", false, false).getIntValue();
    const auto path = "/" + address.fromFirstOccurrenceOf ("//", false, false).fromFirstOccurrenceOf ("/", false, false);
    // The blank line after the request line ends the headers; without it the server would keep
    // waiting for more.
    return qn::test::statusOf (qn::test::askOnce (port, "GET " + path.toStdString() + " HTTP/1.1\r\n\r\n"));
}

// The call-out needs the window on a screen.
TEST (OnScreenRemotePanel, TheSwitchStartsThePageAndItsLinkIsReadableByACamera)
{
    EditorRig rig;
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    auto& remote = rig.editor->showRemote();
    EXPECT_FALSE (remote.remoteButton().getToggleState());
    EXPECT_FALSE (remote.linkButton().isEnabled());

    qn::test::click (remote.remoteButton());
    ASSERT_TRUE (rig.proc.remote().status().listening);
    EXPECT_TRUE (remote.linkButton().isEnabled());
    auto* link = openLink (rig);
    ASSERT_NE (link, nullptr) << "turning REMOTE on shows the link at once";
    const auto address = rig.proc.remote().address();
    EXPECT_EQ (link->addressText(), address);
    {
        // The longest address a network gives shows whole, to be read and typed.
        auto& box = const_cast<juce::TextEditor&> (link->addressBox());
        box.setText ("http://192.168.100.200:65535/" + juce::String::repeatedString ("0123456789abcdef", 2) + "/", false);
        EXPECT_LE (box.getTextHeight(), box.getHeight() - box.getBorder().getTopAndBottom()) << "the address is cut";
        EXPECT_LE (box.getTextWidth(), box.getWidth() - box.getBorder().getLeftAndRight()) << "the address is cut";
        box.setText (address, false);
    }
    EXPECT_TRUE (link->statusText().contains ("no phone yet")) << link->statusText();
    EXPECT_EQ (scanned (*link), address);
    EXPECT_EQ (statusOfPage (address), 200);
    qn::test::keepRender (link->createComponentSnapshot (link->getLocalBounds()), "remote-link");

    // New link: the old one is refused, the new one is drawn.
    qn::test::click (link->newLinkButton());
    const auto renewed = rig.proc.remote().address();
    EXPECT_NE (renewed, address);
    EXPECT_EQ (link->addressText(), renewed);
    EXPECT_EQ (scanned (*link), renewed);
    EXPECT_EQ (statusOfPage (address), 403);
    EXPECT_EQ (statusOfPage (renewed), 200);

    qn::test::click (link->networkButton());
    EXPECT_TRUE (rig.proc.remote().settings().fromNetwork);
    EXPECT_TRUE (rig.proc.remote().status().listening);
    qn::test::click (link->networkButton());
    EXPECT_FALSE (rig.proc.remote().settings().fromNetwork);

    qn::test::click (remote.remoteButton());
    EXPECT_FALSE (rig.proc.remote().status().listening);
    EXPECT_FALSE (remote.linkButton().isEnabled());
    EXPECT_EQ (rig.proc.remote().address(), "");
    rig.editor->removeFromDesktop();
}

TEST (RemotePanel, ARestoredSessionShowsTheSwitchOn)
{
    EditorRig rig;
    // The values are the switch, the port and the network access; the tick then brings the panel
    // in line.
    rig.proc.remote().setSettings ({ true, qn::RemoteServer::defaultPort, false });
    rig.tick();
    EXPECT_TRUE (rig.editor->showRemote().remoteButton().getToggleState());
    EXPECT_TRUE (rig.editor->showRemote().linkButton().isEnabled());
    // The default settings have the switch off, so this also checks that the panel follows in that
    // direction.
    rig.proc.remote().setSettings ({});
    rig.tick();
    EXPECT_FALSE (rig.editor->showRemote().remoteButton().getToggleState());
}
} // namespace
