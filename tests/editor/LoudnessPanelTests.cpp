#include <gtest/gtest.h>

#include <cmath>

#include "EditorRig.h"
#include "editor/LoudnessText.h"
#include "editor/PadGeometry.h"
#include "editor/PadPanel.h"
#include "editor/Palette.h"

namespace
{
using namespace qn::test;

// CharPointer_UTF8 is needed because juce::String expects plain ASCII from a bare char pointer.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

TEST (LoudnessText, SaysTheFiguresAndTheGainInForce)
{
    struct Case
    {
        // Two kinds of nothing: no figures at all means the measurement is still running, while
        // figures without a loudness mean that it ended with nothing to measure.
        std::optional<qn::LoudnessFigures> figures;
        int choice;
        juce::String expected;
    };
    // The gain is the target minus the loudness, with boosts limited by the peak. From -30 LUFS,
    // choice 2 (-16 LUFS) wants +14 dB, but a peak of -12 dBTP leaves 11 dB below the ceiling,
    // hence +11.0. A cut has no such limit: -5.96 to -16 is -10.04, shown as 10.0. Where the peak
    // already exceeds the ceiling, the boost stops at +0.0 and does not turn into a cut.
    const Case cases[] = {
        { qn::LoudnessFigures { -19.44, -0.81 }, 0, minus + "19.4 LUFS" + dot + minus + "0.8 dBTP" + dot + "off" },
        // -23 LUFS: a cut of 3.6 dB.
        { qn::LoudnessFigures { -19.44, -0.81 }, 5, minus + "19.4 LUFS" + dot + minus + "0.8 dBTP" + dot + minus + "3.6 dB" },
        // -14 LUFS wants +5.4 dB, but the peak is above the -1 dBTP ceiling already: no boost.
        { qn::LoudnessFigures { -19.44, -0.81 }, 1, minus + "19.4 LUFS" + dot + minus + "0.8 dBTP" + dot + "+0.0 dB" },
        { qn::LoudnessFigures { -30.0, -12.0 }, 2, minus + "30.0 LUFS" + dot + minus + "12.0 dBTP" + dot + "+11.0 dB" },
        { qn::LoudnessFigures { -5.96, 2.7 }, 2, minus + "6.0 LUFS" + dot + "2.7 dBTP" + dot + minus + "10.0 dB" },
        { qn::LoudnessFigures { std::nullopt, -HUGE_VAL }, 2, "Loudness not measurable" + dot + "0 dB" },
        { std::nullopt, 2, juce::String (juce::CharPointer_UTF8 ("Measuring loudness\xe2\x80\xa6")) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qn::loudnessText (c.figures, c.choice), c.expected) << c.expected;
}

// A tone of about -20 LUFS: a measurable pad.
juce::File toneFile (EditorRig& rig)
{
    // The sine peaks at -20 dBFS, so its RMS is about -23 dB; the same signal on two channels adds
    // 3 dB. At 0.13 radians per frame it is near 1 kHz, where loudness weighting changes little.
    return writeAudio (rig.harness.temp.file ("tone.wav"), Codec::wav, 48000.0, 2, 48000 * 2,
                       [] (int, int64_t f) { return 0.1f * (float) std::sin ((double) f * 0.13); }, 16);
}

TEST (LoudnessPanel, TheLineShowsForALoadedPadAndFollowsTheTarget)
{
    EditorRig rig;
    const auto panel = rig.editor->padPanel().getBounds().getPosition();
    const auto line = qn::PadPanel::loudnessArea() + panel;
    const auto background = qn::kBg.overlaidWith (qn::kPanel.withAlpha ((juce::uint8) 0x99));

    EXPECT_EQ (inkIn (rig.render(), line, background), 0) << "an empty pad has no loudness line";
    // Between Load... and Clear above and Fade All Time below.
    EXPECT_GE (line.getY(), 366);
    EXPECT_LE (line.getBottom(), 396);

    ASSERT_TRUE (rig.proc.show().loadPad (0, toneFile (rig)));
    rig.proc.show().waitForMeasurements();
    rig.tick();
    const auto off = rig.render();
    keepRender (off.getClippedImage (qn::window::panel()), "loudness-panel-off");
    EXPECT_GT (inkIn (off, line, background), 150);

    rig.harness.setParameter (qn::ids::loudness, 2.0f);
    rig.tick();
    const auto target = rig.render();
    keepRender (target.getClippedImage (qn::window::panel()), "loudness-panel-16");
    EXPECT_GT (inkIn (target, line, background), 150);
    // "off" became the gain toward -16 LUFS; the panel above the line did not change.
    bool lineChanged = false;
    for (int y = line.getY(); y < line.getBottom() && ! lineChanged; ++y)
        for (int x = line.getX(); x < line.getRight() && ! lineChanged; ++x)
            lineChanged = off.getPixelAt (x, y) != target.getPixelAt (x, y);
    EXPECT_TRUE (lineChanged);
    const auto above = qn::window::panel().withBottom (line.getY() - 1);
    for (int y = above.getY(); y < above.getBottom(); y += 3)
        for (int x = above.getX(); x < above.getRight(); x += 3)
            ASSERT_EQ (off.getPixelAt (x, y), target.getPixelAt (x, y)) << x << ", " << y;
}

TEST (LoudnessPanel, TheTargetBoxOffersTheChoicesAndMovesTheParameter)
{
    EditorRig rig;
    auto& box = rig.editor->loudnessTarget().box();
    ASSERT_EQ (box.getNumItems(), qn::loudnessChoices);
    EXPECT_EQ (box.getItemText (0), "Off");
    EXPECT_EQ (box.getItemText (5), "-23 LUFS");
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    // The synchronous notification reaches the parameter before the call returns, so nothing needs
    // pumping here. The item index is the choice itself.
    box.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (rig.proc.loudnessChoice(), 3);

    // The host moves it: the box follows.
    rig.harness.setParameter (qn::ids::loudness, 5.0f);
    // Lets messages posted by the change arrive before the box is read.
    pumpMessages();
    EXPECT_EQ (box.getSelectedItemIndex(), 5);

    // It sits under the logo, clear of the pads and the strip.
    const auto bounds = rig.editor->loudnessTarget().getBounds();
    // The right edge has to end left of the first pad tile.
    EXPECT_LT (bounds.getRight(), qn::tiles::tile (0).getX());
    EXPECT_GT (bounds.getY(), 456);
    EXPECT_LE (bounds.getBottom(), 742);
}
} // namespace
