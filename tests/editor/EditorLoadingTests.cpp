#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/PadGeometry.h"

namespace
{
using namespace qn::test;

TEST (EditorLoading, TheWindowAnswersWhileALongFileLoadsAndItsTileShowsHowFar)
{
    EditorRig rig;
    const auto file = rig.audioFile ("long", 90.0);
    const auto at = qn::tiles::tile (2).getCentre();

    // One timer period: the window must draw and answer at least that often.
    constexpr double period = 50.0;
    auto longest = 0.0;
    auto timed = [&longest] (const std::function<void()>& step)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        step();
        longest = std::max (longest, juce::Time::getMillisecondCounterHiRes() - start);
    };

    timed ([&] { rig.editor->padGrid().filesDropped ({ file.getFullPathName() }, at.x, at.y); });
    std::vector<int> percents;
    while (rig.proc.show().isLoading())
    {
        timed ([&] { pumpMessages(); rig.tick(); });
        if (rig.probe->shownTile (2).loadingPercent >= 0)
            percents.push_back (rig.probe->shownTile (2).loadingPercent);
        EXPECT_TRUE (rig.proc.show().isLoading() || rig.proc.show().pads().content (2).name == "long");
        juce::Thread::sleep (2);
    }
    rig.tick();

    EXPECT_LT (longest, period) << "the longest step of the message loop, in ms";
    ASSERT_FALSE (percents.empty());
    EXPECT_TRUE (std::is_sorted (percents.begin(), percents.end()));
    EXPECT_LT (percents.front(), 100);
    EXPECT_EQ (rig.proc.show().pads().content (2).name, "long");
    EXPECT_EQ (rig.probe->shownTile (2).loadingPercent, -1);
    EXPECT_EQ (rig.probe->selectedPad(), 2) << "the pad that received the file is selected";
}

TEST (EditorLoading, APadChosenMeanwhileStaysSelectedWhenTheFileLands)
{
    EditorRig rig;
    const auto at = qn::tiles::tile (7).getCentre();
    rig.editor->padGrid().filesDropped ({ rig.audioFile ("late", 30.0).getFullPathName() }, at.x, at.y);
    rig.editor->select (3);
    finishLoads (rig.proc);
    EXPECT_EQ (rig.proc.show().pads().content (7).name, "late");
    EXPECT_EQ (rig.probe->selectedPad(), 3) << "the user's choice stands";
}

TEST (EditorLoading, ClosingTheWindowLetsItsLoadsFinish)
{
    EditorRig rig;
    const auto at = qn::tiles::tile (4).getCentre();
    rig.editor->padGrid().filesDropped ({ rig.audioFile ("a", 30.0).getFullPathName(), rig.audioFile ("b", 1.0).getFullPathName() },
                              at.x, at.y);
    rig.editor.reset();
    finishLoads (rig.proc);
    EXPECT_EQ (rig.proc.show().pads().content (4).name, "a");
    EXPECT_EQ (rig.proc.show().pads().content (5).name, "b");

    // A window opened meanwhile follows the loads as its own.
    rig.reopen();
    rig.editor->padGrid().filesDropped ({ rig.audioFile ("c", 30.0).getFullPathName() }, at.x, at.y);
    finishLoads (rig.proc);
    EXPECT_EQ (rig.probe->selectedPad(), 4);
    EXPECT_EQ (rig.proc.show().pads().content (4).name, "c");
}
} // namespace
