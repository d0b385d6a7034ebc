#include <gtest/gtest.h>

#include "EditorRig.h"

namespace
{
using qn::test::EditorRig;

TEST (OscPanel, TheSwitchThePortAndTheNetworkReachTheServerAndItsAnswerShows)
{
    EditorRig rig;
    auto& inputs = rig.editor->showInputs();
    EXPECT_FALSE (inputs.oscButton().getToggleState());
    EXPECT_EQ (inputs.portBox().getText(), "9000");
    EXPECT_TRUE (inputs.oscText().isEmpty());

    const auto port = qn::test::freeUdpPort();
    inputs.portBox().setText (juce::String (port));
    qn::test::click (inputs.oscButton());
    ASSERT_TRUE (rig.proc.osc().status().listening);
    EXPECT_EQ (rig.proc.osc().settings().port, port);
    EXPECT_EQ (inputs.oscText(), "Listening on 127.0.0.1:" + juce::String (port));
    qn::test::keepRender (rig.render(), "osc-on");

    qn::test::click (inputs.networkButton());
    EXPECT_TRUE (rig.proc.osc().settings().fromNetwork);
    EXPECT_TRUE (inputs.oscText().contains ("open to the network"));

    // A port that is no port keeps the last good one.
    inputs.portBox().setText ("0");
    inputs.portBox().onReturnKey();
    EXPECT_EQ (rig.proc.osc().settings().port, port);
    rig.tick();
    EXPECT_EQ (inputs.portBox().getText(), juce::String (port));

    qn::test::click (inputs.oscButton());
    EXPECT_FALSE (rig.proc.osc().status().listening);
    EXPECT_TRUE (inputs.oscText().isEmpty());
}

TEST (OscPanel, ARestoredSessionShowsItsSettings)
{
    EditorRig rig;
    const auto port = qn::test::freeUdpPort();
    rig.proc.osc().setSettings ({ true, port, false });
    rig.tick();
    auto& inputs = rig.editor->showInputs();
    EXPECT_TRUE (inputs.oscButton().getToggleState());
    EXPECT_EQ (inputs.portBox().getText(), juce::String (port));
    EXPECT_EQ (inputs.oscText(), "Listening on 127.0.0.1:" + juce::String (port));
    rig.proc.osc().setSettings ({});
}
} // namespace
