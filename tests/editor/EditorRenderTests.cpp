#include <gtest/gtest.h>

#include <functional>

#include "EditorRig.h"
#include "editor/PadGeometry.h"
#include "editor/Palette.h"
#include "editor/TimeLabel.h"

namespace
{
using namespace qn::test;

juce::Colour over (juce::Colour below, juce::Colour above)
{
    return below.overlaidWith (above);
}

juce::Colour withAlpha (juce::Colour c, int a)
{
    return c.withAlpha ((juce::uint8) a);
}

// The rows of `area` that hold ink.
int inkRows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int first = -1, last = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        if (inkIn (image, { area.getX(), y, area.getWidth(), 1 }, background) > 0)
        {
            first = first < 0 ? y : first;
            last = y;
        }
    return first < 0 ? 0 : last - first + 1;
}

juce::Point<int> tileProbe (int pad)
{
    // Inside the tile, clear of its texts, grip, cross and outline.
    const auto t = qn::tiles::tile (pad);
    return { t.getX() + 120, t.getY() + 60 };
}

TEST (TimeLabel, RoundsUpToWholeSecondsAsMinutesAndSeconds)
{
    struct Case
    {
        double seconds;
        bool playing;
        float progress;
        const char* text;
    };
    const Case cases[] = {
        { 59.2, false, 0.0f, "1:00" }, { 0.0, false, 0.0f, "0:00" },  { 600.0, false, 0.0f, "10:00" },
        { 90.0, true, 0.5f, "0:45" },  { 90.0, true, 1.0f, "0:00" },  { 90.0, true, 1.5f, "0:00" },
        { 7.0, false, 0.9f, "0:07" },  { 65.0, false, 0.0f, "1:05" }, { 750.0, false, 0.0f, "12:30" },
        { 6000.0, false, 0.0f, "100:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qn::timeLabel (c.seconds, c.playing, c.progress), c.text) << c.seconds << " " << c.progress;
}

TEST (EditorPainting, TileFillsAndOutlinesFollowThePadState)
{
    EditorRig rig;
    rig.loadPad (1, "loaded");
    rig.loadPad (2, "playing");
    rig.loadPad (3, "selected playing");
    rig.proc.commands().send (qn::ShowCommand::fire (2));
    rig.proc.commands().send (qn::ShowCommand::fire (3));
    rig.harness.run (64);
    ASSERT_TRUE (rig.proc.voices().isPlaying (2));
    ASSERT_TRUE (rig.proc.voices().isPlaying (3));
    rig.editor->select (3);
    const auto image = rig.render();
    keepRender (image, "tiles");

    const auto playingFill = over (qn::kBg, withAlpha (qn::kCyan, 0x29));
    const std::pair<int, juce::Colour> fills[] = { { 0, qn::kPanel }, { 1, qn::kPanel }, { 2, playingFill }, { 3, playingFill } };
    for (const auto& [pad, fill] : fills)
    {
        const auto probe = tileProbe (pad);
        EXPECT_LE (colourDistance (image.getPixelAt (probe.x, probe.y), fill), 2) << pad;
    }

    // The outline's pixel on the tile's left edge, and the one inside it.
    const auto edge = [&] (int pad, int dx)
    {
        const auto t = qn::tiles::tile (pad);
        return image.getPixelAt (t.getX() + dx, t.getY() + 64);
    };
    // Unselected: cyan, brighter from empty (/2e) to named (/80) to playing (opaque).
    for (const auto pad : { 0, 1, 2 })
        EXPECT_LT (edge (pad, 1).getRed(), 100) << pad;
    EXPECT_GT (edge (1, 1).getGreen(), edge (0, 1).getGreen() + 30);
    EXPECT_GT (edge (2, 1).getGreen(), edge (1, 1).getGreen() + 30);
    // Selected: cream whether playing or not, 2.5 px thick so it reaches one pixel further in.
    EXPECT_GT (edge (3, 1).getRed(), 200);
    EXPECT_GT (edge (3, 2).getRed(), 50);
    EXPECT_LT (edge (2, 2).getRed(), 40);
}

// The scan keeps clear of the outline's rounded corners.
constexpr int barScanEnd = 122;

// How far the progress bar of a playing pad reaches into its tile. Row 125 of the tile runs
// through the bar's middle.
int progressBarWidth (const juce::Image& image, int pad)
{
    const auto tile = qn::tiles::tile (pad);
    const auto fill = over (qn::kBg, withAlpha (qn::kCyan, 0x29));
    int width = 0;
    for (int x = 8; x < barScanEnd; ++x)
        if (colourDistance (image.getPixelAt (tile.getX() + x, tile.getY() + qn::tiles::height - 3), fill) > 40)
            width = x + 1;
    return width;
}

TEST (EditorPainting, ProgressBarWidthFollowsProgressWithinTheTile)
{
    struct Case
    {
        const char* what;
        int framesPlayed;  // of a looping sample of 96000 frames
        int width;
    };
    const Case cases[] = {
        { "half", 48000, 66 },
        { "a quarter", 24000, 33 },
        { "its last block", 95936, 132 },
        { "one block into the next time round", 96064, 0 },
    };
    for (const auto& c : cases)
    {
        EditorRig rig;
        rig.loadPad (5, "bar", 2.0);
        rig.harness.setParameter (qn::ids::loop (5), 1.0f);
        rig.proc.commands().send (qn::ShowCommand::fire (5));
        rig.harness.run (c.framesPlayed);
        ASSERT_TRUE (rig.proc.voices().isPlaying (5)) << c.what;
        const auto image = rig.render();

        EXPECT_NEAR (progressBarWidth (image, 5), std::min (c.width, barScanEnd), 1) << c.what;
    }
}

TEST (EditorPainting, ProgressOutsideZeroToOneStaysInsideTheTile)
{
    struct Case
    {
        float progress;
        int width;
    };
    const Case cases[] = { { 1.7f, 132 }, { -0.3f, 0 } };
    for (const auto& c : cases)
    {
        EditorRig rig;
        juce::Image image (juce::Image::RGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (qn::kBg);
        rig.probe->paintTile (g, 5, { "bar", false, 2.0, true, c.progress });
        EXPECT_NEAR (progressBarWidth (image, 5), std::min (c.width, barScanEnd), 1) << c.progress;
    }
}

// The window as a screen shows it when only the areas the window asks to redraw are redrawn:
// starts from a whole drawing, then copies in each asked-for area drawn afresh. Two screens:
// one draws each area in the window's own coordinates, clipped to it; the other draws it as
// the framework's X11 peer does, moved to the origin of the area's image, where the
// renderer may shade an anti-aliased edge pixel a level or two apart.
struct IncrementalScreen
{
    explicit IncrementalScreen (EditorRig& r) : rig (r)
    {
        rig.editor->onRepaintArea = [this] (juce::Rectangle<int> area) { areas.push_back (area); };
        rig.tick();
        clipped = rig.render();
        moved = rig.render();
        areas.clear();
    }

    ~IncrementalScreen() { rig.editor->onRepaintArea = nullptr; }

    // Runs a tick and redraws what was asked for since the last update; returns how many areas.
    size_t update()
    {
        rig.tick();
        const juce::Image::BitmapData toClipped (clipped, juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData toMoved (moved, juce::Image::BitmapData::writeOnly);
        for (auto area : areas)
        {
            area = area.getIntersection (rig.editor->getLocalBounds());
            juce::Image inPlace (juce::Image::ARGB, clipped.getWidth(), clipped.getHeight(), true);
            {
                juce::Graphics g (inPlace);
                g.reduceClipRegion (area);
                rig.editor->paintEntireComponent (g, true);
            }
            const auto atOrigin = rig.editor->createComponentSnapshot (area, true, 1.0f);
            for (int y = area.getY(); y < area.getBottom(); ++y)
            {
                for (int x = area.getX(); x < area.getRight(); ++x)
                {
                    toClipped.setPixelColour (x, y, inPlace.getPixelAt (x, y));
                    toMoved.setPixelColour (x, y, atOrigin.getPixelAt (x - area.getX(), y - area.getY()));
                }
            }
        }
        const auto count = areas.size();
        areas.clear();
        return count;
    }

    // How the screens differ from a drawing of the whole window: pixels of the clipped screen
    // that differ at all, and the largest difference of a channel on the moved one.
    struct Differences
    {
        int pixels = 0;
        juce::Point<int> first;
        int largest = 0;
    };
    Differences differences()
    {
        const auto whole = rig.render();
        Differences d;
        for (int y = 0; y < whole.getHeight(); ++y)
        {
            for (int x = 0; x < whole.getWidth(); ++x)
            {
                if (whole.getPixelAt (x, y) != clipped.getPixelAt (x, y) && d.pixels++ == 0)
                    d.first = { x, y };
                d.largest = std::max (d.largest, colourDistance (whole.getPixelAt (x, y), moved.getPixelAt (x, y)));
            }
        }
        return d;
    }

    EditorRig& rig;
    juce::Image clipped, moved;
    std::vector<juce::Rectangle<int>> areas;
};

TEST (EditorPainting, RedrawingOnlyWhatChangedGivesTheWholeDrawing)
{
    EditorRig rig;
    IncrementalScreen screen (rig);
    EXPECT_EQ (screen.update(), 0u) << "nothing changed, nothing is redrawn";

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "a pad loaded", [&] { rig.loadPad (2, "first", 2.0); } },
        { "its loop switched on", [&] { rig.harness.setParameter (qn::ids::loop (2), 1.0f); } },
        { "it plays", [&] { rig.proc.commands().send (qn::ShowCommand::fire (2)); rig.harness.run (64); } },
        { "its bar moves a pixel and the time a second", [&] { rig.harness.run (48000); } },
        { "a little further", [&] { rig.harness.run (700); } },
        { "the pointer on its grip", [&] { rig.editor->padGrid().mouseMove (mouseEvent (rig.editor->padGrid(), qn::tiles::handleBox (2).getCentre())); } },
        { "and off it", [&] { rig.editor->padGrid().mouseExit (mouseEvent (rig.editor->padGrid(), { 5, 5 })); } },
        { "another pad selected", [&] { rig.editor->select (7); } },
        { "a file landed in the background",
          [&] { rig.proc.show().loadPadsInBackground (9, { rig.audioFile ("late", 3.0) }); finishLoads (rig.proc); } },
        { "the playing pad emptied", [&] { rig.proc.show().clearPad (2); rig.harness.run (64); } },
    };
    for (const auto& step : steps)
    {
        step.change();
        screen.update();
        const auto d = screen.differences();
        EXPECT_EQ (d.pixels, 0) << step.what << ", first at " << d.first.toString();
        EXPECT_LE (d.largest, 2) << step.what;
    }
    EXPECT_EQ (screen.update(), 0u) << "at rest again";
}

TEST (EditorPainting, ALoadingTileShowsHowFarOverWhatItHolds)
{
    struct Case
    {
        const char* what;
        qn::PadView view;
    };
    const Case cases[] = {
        { "an empty pad", { {}, false, 0.0, false, 0.0f, 0.5f } },
        { "a pad that plays meanwhile", { "held", false, 2.0, true, 0.3f, 0.5f } },
    };
    for (const auto& c : cases)
    {
        EditorRig rig;
        juce::Image image (juce::Image::RGB, rig.editor->getWidth(), rig.editor->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (qn::kBg);
        rig.probe->paintTile (g, 0, c.view);
        keepRender (image.getClippedImage (qn::tiles::tile (0).expanded (4)), juce::String ("loading-") + c.what);
        const auto tile = qn::tiles::tile (0);
        // The bar along the top edge: filled to half, its track beyond.
        const auto filled = image.getPixelAt (tile.getX() + 40, tile.getY() + 3);
        const auto track = image.getPixelAt (tile.getX() + 100, tile.getY() + 3);
        EXPECT_GT (filled.getBrightness(), track.getBrightness() + 0.2f) << c.what;
        EXPECT_GT (track.getBrightness(), qn::kPanel.getBrightness()) << c.what;
    }
}

TEST (EditorPainting, TriggerDotOnlyWhileTheTriggerIsHeld)
{
    EditorRig rig;
    rig.loadPad (0, "sounding");
    rig.proc.commands().send (qn::ShowCommand::fire (0));
    rig.harness.run (64);
    ASSERT_TRUE (rig.proc.triggerActive());
    const auto on = rig.render();
    // A cleared pad is silent from the next block on, and the trigger goes with it.
    rig.proc.show().clearPad (0);
    rig.harness.run (64);
    ASSERT_FALSE (rig.proc.triggerActive());
    const auto off = rig.render();
    EXPECT_LE (colourDistance (on.getPixelAt (956, 632), qn::kCyan), 2);
    EXPECT_LE (colourDistance (off.getPixelAt (956, 632), qn::kBg), 2);
    EXPECT_EQ (inkIn (off, { 950, 626, 13, 11 }, qn::kBg), 0);
}

TEST (EditorPainting, FixedSurfaceLogoTitleSeparatorPanelAndFooter)
{
    EditorRig rig;
    const auto image = rig.render();
    keepRender (image, "empty");

    // The 360 px logo scaled into 166 x 166 at (12, 288): its ring is cyan, its corners clear.
    EXPECT_LE (colourDistance (image.getPixelAt (95, 286), qn::kBg), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (95, 293), qn::kCyan), 40);
    EXPECT_LE (colourDistance (image.getPixelAt (95, 449), qn::kCyan), 40);
    EXPECT_LE (colourDistance (image.getPixelAt (95, 456), qn::kBg), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (13, 289), qn::kBg), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (95, 262), qn::kBg), 2);  // between the switches and the logo

    EXPECT_LE (colourDistance (image.getPixelAt (500, 598), over (qn::kBg, withAlpha (qn::kCyan, 0x59))), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (500, 597), qn::kBg), 2);
    EXPECT_LE (colourDistance (image.getPixelAt (968, 300), over (qn::kBg, withAlpha (qn::kPanel, 0x99))), 2);

    EXPECT_GT (inkIn (image, { 198, 0, 300, 44 }, qn::kBg), 50);       // "Vorrel"
    EXPECT_GT (inkIn (image, { 198, 600, 560, 16 }, qn::kBg), 200);    // footer
    const auto panel = over (qn::kBg, withAlpha (qn::kPanel, 0x99));
    EXPECT_GT (inkIn (image, { 784, 56, 178, 22 }, panel), 20);       // "PAD 1"
    EXPECT_GT (inkIn (image, { 784, 78, 178, 34 }, panel), 20);       // "(empty)"
}

TEST (EditorPainting, LoadedMissingAndEmptyTilesShowTheirParts)
{
    EditorRig rig;
    rig.loadPad (1, "kick");
    rig.proc.show().markPadMissing (2, "/gone/snare.wav");
    rig.editor->select (0);  // the empty pad is selected and still shows no grip or cross
    const auto image = rig.render();
    keepRender (image, "loaded-missing-empty");

    const auto partsOf = [&] (int pad)
    {
        const auto t = qn::tiles::tile (pad);
        struct Parts
        {
            int grip, cross, info, name, orange;
        };
        int orange = 0;
        for (int y = t.getY() + 22; y < t.getY() + qn::tiles::height - 22; ++y)
            for (int x = t.getX() + 8; x < t.getX() + 124; ++x)
                if (colourDistance (image.getPixelAt (x, y), juce::Colour (0xffff9f43)) < 60)
                    ++orange;
        return Parts { inkIn (image, { t.getX() + 25, t.getY() + 7, 10, 13 }, qn::kPanel),
                       inkIn (image, { t.getX() + 110, t.getY() + 8, 15, 14 }, qn::kPanel),
                       inkIn (image, { t.getX() + 9, t.getY() + qn::tiles::height - 21, 60, 12 }, qn::kPanel),
                       inkIn (image, { t.getX() + 8, t.getY() + 22, 116, qn::tiles::height - 44 }, qn::kPanel), orange };
    };
    const auto empty = partsOf (0);
    const auto loaded = partsOf (1);
    const auto missing = partsOf (2);
    EXPECT_EQ (empty.grip, 0);
    EXPECT_EQ (empty.cross, 0);
    EXPECT_EQ (empty.info, 0);
    EXPECT_GT (empty.name, 20);  // "Drop audio / or click"
    EXPECT_GT (loaded.grip, 5);
    EXPECT_GT (loaded.cross, 10);
    EXPECT_GT (loaded.info, 20);  // "0:01"
    EXPECT_EQ (loaded.orange, 0);
    EXPECT_GT (missing.grip, 5);
    EXPECT_GT (missing.cross, 10);
    EXPECT_EQ (missing.info, 0);
    EXPECT_GT (missing.orange, 50);
}

TEST (EditorPainting, InfoLineCarriesTheSwitchesInOrder)
{
    EditorRig rig;
    rig.loadPad (0, "a");
    rig.loadPad (1, "b");
    rig.harness.setParameter (qn::ids::keep (1), 1.0f);
    rig.harness.setParameter (qn::ids::loop (1), 1.0f);
    rig.harness.setParameter (qn::ids::noTrigger (1), 1.0f);
    const auto image = rig.render();
    const auto widthOfInfo = [&] (int pad)
    {
        const auto t = qn::tiles::tile (pad);
        int right = 0;
        for (int x = t.getX() + 9; x < t.getX() + 123; ++x)
            if (inkIn (image, { x, t.getY() + qn::tiles::height - 21, 1, 12 }, qn::kPanel) > 0)
                right = x;
        return right - t.getX();
    };
    EXPECT_LT (widthOfInfo (0), 40);   // "0:01"
    EXPECT_GT (widthOfInfo (1), 100);  // "0:01   KEEP   LOOP   NO TRIG", cut with an ellipsis
}

TEST (EditorPainting, FileDragShowsDropHereOnlyOnThePadUnderIt)
{
    EditorRig rig;
    rig.loadPad (6, "full");
    rig.probe->dropHoverPad() = 5;
    const auto image = rig.render();
    keepRender (image, "file-drag");
    const auto nameRows = [&] (int pad)
    {
        const auto t = qn::tiles::tile (pad);
        return inkRows (image, { t.getX() + 8, t.getY() + 22, 116, qn::tiles::height - 44 }, qn::kPanel);
    };
    EXPECT_LT (nameRows (5), 16);  // one line: "Drop here"
    EXPECT_GT (nameRows (4), 20);  // two lines: "Drop audio", "or click"
    // The pad under the drag gets the 3 px cyan outline, full or empty.
    const auto tile = qn::tiles::tile (5);
    EXPECT_LE (colourDistance (image.getPixelAt (tile.getX() + 1, tile.getY() + 64), qn::kCyan), 2);
    EXPECT_GT (colourDistance (image.getPixelAt (qn::tiles::tile (4).getX() + 1, qn::tiles::tile (4).getY() + 64), qn::kCyan), 60);
}

TEST (EditorPainting, MoveDragDimsTheSourceAndWashesTheTarget)
{
    struct Case
    {
        int over;
        bool targetHasContent;
    };
    for (const auto& c : { Case { 9, true }, Case { 10, false }, Case { 2, false } })
    {
        EditorRig rig;
        rig.loadPad (2, "source");
        rig.loadPad (9, "other");
        rig.probe->dragFromPad() = 2;
        rig.probe->dragOverPad() = c.over;
        rig.probe->dragging() = true;
        rig.probe->dragPos() = { 400, 560 };
        const auto image = rig.render();
        keepRender (image, "move-drag-over-" + juce::String (c.over + 1));

        const auto source = tileProbe (2);
        EXPECT_LE (colourDistance (image.getPixelAt (source.x, source.y), over (qn::kPanel, withAlpha (qn::kBg, 0x8c))), 2);
        const auto target = tileProbe (c.over);
        if (c.over == 2)
            continue;  // over its own pad: no target highlight
        EXPECT_LE (colourDistance (image.getPixelAt (target.x, target.y), over (qn::kPanel, withAlpha (qn::kCyan, 0x2e))), 2);

        // "SWAP" or the wider "MOVE HERE", in cyan at the bottom of the target.
        const auto t = qn::tiles::tile (c.over);
        int left = 1 << 20, right = -1;
        for (int y = t.getY() + qn::tiles::height - 24; y < t.getY() + qn::tiles::height - 8; ++y)
            for (int x = t.getX() + 8; x < t.getX() + 124; ++x)
                if (colourDistance (image.getPixelAt (x, y), qn::kCyan) < 40)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                }
        const auto width = right - left;
        if (c.targetHasContent)
            EXPECT_LT (width, 45);
        else
            EXPECT_GT (width, 55);
        // The ghost follows the pointer, with the source's name.
        EXPECT_GT (inkIn (image, { 418, 566, 134, 24 }, qn::kPanel), 20);
    }
}

TEST (EditorPainting, HoverBrightensGripAndCross)
{
    EditorRig rig;
    rig.loadPad (4, "hover");
    const auto before = rig.render();
    rig.probe->hoverClearPad() = 4;
    rig.probe->hoverHandlePad() = 4;
    const auto after = rig.render();
    const auto t = qn::tiles::tile (4);
    const juce::Point<int> grip (t.getX() + 27, t.getY() + 9);
    const juce::Point<int> cross (t.getX() + 117, t.getY() + 14);
    EXPECT_GT (after.getPixelAt (grip.x, grip.y).getBrightness(), before.getPixelAt (grip.x, grip.y).getBrightness() + 0.1f);
    EXPECT_GT (after.getPixelAt (cross.x, cross.y).getBrightness(), before.getPixelAt (cross.x, cross.y).getBrightness() + 0.1f);
}
} // namespace

#include <BinaryData.h>

namespace
{
TEST (LogoResource, FoundByItsNameOnlyAndDecodesAs360SquareWithAlpha)
{
    struct Case
    {
        const char* name;
        bool found;
    };
    for (const auto& c : { Case { "logo_png", true }, Case { "logo.png", false }, Case { "", false }, Case { nullptr, false } })
    {
        int size = -1;
        const auto* data = BinaryData::getNamedResource (c.name, size);
        EXPECT_EQ (data == BinaryData::logo_png, c.found) << (c.name == nullptr ? "(null)" : c.name);
        EXPECT_EQ (size, c.found ? BinaryData::logo_pngSize : 0);
        // The generated lookup of original names compares with strcmp: never ask it for null.
        if (c.name == nullptr)
            continue;
        const auto* original = BinaryData::getNamedResourceOriginalFilename (c.name);
        EXPECT_EQ (original != nullptr && juce::String (original) == "logo.png", c.found);
    }
    const auto logo = juce::ImageFileFormat::loadFrom (BinaryData::logo_png, BinaryData::logo_pngSize);
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 360);
    EXPECT_EQ (logo.getHeight(), 360);
    EXPECT_TRUE (logo.hasAlphaChannel());
    EXPECT_EQ (logo.getPixelAt (2, 2).getAlpha(), 0);
}
} // namespace
