// The controls' tooltips appear: the pointer rests on a control, given to the window's screen
// peer as a mouse gives it. Needs a screen.
#include <gtest/gtest.h>

#include "ScreenInput.h"

namespace
{
juce::TooltipWindow* tooltipWindowOf (juce::Component& window)
{
    for (auto* child : window.getChildren())
        if (auto* tips = dynamic_cast<juce::TooltipWindow*> (child))
            return tips;
    return nullptr;
}

TEST (OnScreenTooltips, ATooltipAppearsWhereThePointerRests)
{
    qn::test::ScreenInput screen;
    auto& editor = *screen.rig.editor;
    auto* tips = tooltipWindowOf (editor);
    ASSERT_NE (tips, nullptr) << "the window has no tooltip window";
    auto& keys = editor.showInputs().keysButton();
    ASSERT_TRUE (keys.getTooltip().isNotEmpty());
    EXPECT_EQ (tips->getTipFor (keys), keys.getTooltip());

    screen.hover (keys);
    const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
    while (! tips->isVisible() && juce::Time::getMillisecondCounter() < giveUp)
    {
        screen.hover (keys);
        juce::Thread::sleep (20);
    }
    EXPECT_TRUE (tips->isVisible()) << "no tooltip within 10 s of the pointer resting on KEYS";
}
} // namespace
