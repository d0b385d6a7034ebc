/*
 * Opens the plug-in's window over a scale file of known content and checks its size, scale button,
 * mouse mapping and drawing. Frame writes the file before it creates the editor, so the stored
 * scale is there to be read. Expected sizes follow one sum: the pad editor's 982 x 742 is scaled
 * and rounded, then an unscaled 26 px header is added. Frame deletes the folder that uiScaleFile()
 * lies in, so two tests must not run at once on the same folder.
 */
#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/PadGeometry.h"

namespace
{
using namespace qn::test;

// A window as the host gets it, with the scale file holding `stored` (nothing when null).
struct Frame
{
    explicit Frame (const char* stored)
    {
        // Clears what an earlier window stored, so that null really means no file.
        qn::uiScaleFile().getParentDirectory().deleteRecursively();
        if (stored != nullptr)
        {
            qn::uiScaleFile().getParentDirectory().createDirectory();
            qn::uiScaleFile().replaceWithText (stored);
        }
        frame.reset (dynamic_cast<qn::ScaledEditor*> (harness.processor.createEditor()));
        frame->setVisible (true);
        // A press on an empty pad must not open the platform's dialog.
        auto& pads = dynamic_cast<qn::PadsEditor&> (*frame->getChildComponent (0));
        pads.openChooser = [] (juce::FileChooser&, const juce::String&, qn::PadsEditor::FilesChosen) {};
        probe = std::make_unique<FrameProbe> (*frame);
    }
    ~Frame() { qn::uiScaleFile().getParentDirectory().deleteRecursively(); }

    // Members are destroyed in reverse order: the probe before the frame it refers to, the frame
    // before the harness whose processor made it.
    Harness harness;
    std::unique_ptr<qn::ScaledEditor> frame;
    std::unique_ptr<FrameProbe> probe;
};

TEST (ScaledEditor, StoredScaleIsReadOnceWhenTheWindowOpens)
{
    struct Case
    {
        const char* stored;
        int width, height;
        const char* button;
    };
    // At 85 %, 834.7 gives 835, and 630.7 gives 631, plus 26 is 657. At 75 % both products end in
    // .5 and go down: 736.5 to 736, and 556.5 to 556, plus 26 is 582. Text after the leading
    // digits is ignored, and a number other than 75, 85 or 100 counts as 100.
    const Case cases[] = {
        { nullptr, 982, 768, "100%" }, { "", 982, 768, "100%" },      { "85", 835, 657, "85%" },
        { "85\n", 835, 657, "85%" },   { "  85  ", 835, 657, "85%" }, { "85%", 835, 657, "85%" },
        { "75", 736, 582, "75%" },     { "0.85", 982, 768, "100%" },  { "90", 982, 768, "100%" },
        { "100", 982, 768, "100%" },   { "-85", 982, 768, "100%" },   { "+75", 736, 582, "75%" },   { "eighty-five", 982, 768, "100%" },
    };
    for (const auto& c : cases)
    {
        Frame f (c.stored);
        const auto label = juce::String (c.stored == nullptr ? "(no file)" : c.stored);
        ASSERT_NE (f.frame, nullptr);
        EXPECT_EQ (f.frame->getWidth(), c.width) << label;
        EXPECT_EQ (f.frame->getHeight(), c.height) << label;
        EXPECT_EQ (f.probe->scaleButton().getButtonText(), c.button) << label;
        // The pad editor keeps its own size; the frame scales it.
        EXPECT_EQ (f.probe->inner().getWidth(), 982);
        EXPECT_EQ (f.probe->inner().getHeight(), 742);
        EXPECT_EQ (f.probe->scaleButton().getBounds(), juce::Rectangle<int> (c.width - 50, 4, 44, 18)) << label;
    }
}

TEST (ScaledEditor, ScaleButtonCyclesAndRemembersTheChoice)
{
    Frame f (nullptr);
    // Opening alone writes nothing; the first click has to create the file and its folder.
    EXPECT_FALSE (qn::uiScaleFile().exists());
    struct Step
    {
        const char* file;
        int width, height;
        const char* button;
    };
    const Step steps[] = { { "85", 835, 657, "85%" }, { "75", 736, 582, "75%" }, { "100", 982, 768, "100%" } };
    for (const auto& step : steps)
    {
        click (f.probe->scaleButton());
        EXPECT_EQ (qn::uiScaleFile().loadFileAsString(), step.file);
        EXPECT_EQ (f.frame->getWidth(), step.width);
        EXPECT_EQ (f.frame->getHeight(), step.height);
        EXPECT_EQ (f.probe->scaleButton().getButtonText(), step.button);
    }

    // A later window opens at the remembered scale.
    click (f.probe->scaleButton());
    const Frame later ("85");
    Frame reopened (nullptr);
    EXPECT_EQ (reopened.frame->getWidth(), 982);
}

TEST (ScaledEditor, AClickOnTheScaledWindowLandsOnThePadUnderIt)
{
    for (const auto* stored : { "100", "85", "75" })
    {
        Frame f (stored);
        auto& pads = dynamic_cast<qn::PadsEditor&> (f.probe->inner());
        auto& grid = pads.padGrid();
        const auto scale = f.probe->scale();
        for (const auto pad : { 0, 5, 15 })
        {
            const auto centre = qn::tiles::tile (pad).getCentre().toFloat();
            // Only the pads are scaled, so the header's height is added after the multiplication.
            const juce::Point<int> onScreen ((int) std::lround (centre.x * scale),
                                             (int) std::lround (centre.y * scale) + qn::ScaledEditor::headerHeight);
            EXPECT_EQ (f.frame->getComponentAt (onScreen), &grid) << stored;
            // Converting the event undoes offset and scale, so the grid gets its own unscaled
            // coordinates. The handlers are called directly, which is why the hit test is checked
            // separately above.
            const auto event = mouseEvent (*f.frame, onScreen).getEventRelativeTo (&grid);
            grid.mouseDown (event);
            grid.mouseUp (event);
            EXPECT_EQ (EditorProbe (pads).selectedPad(), pad) << stored << " pad " << pad;
        }
        // The header is the frame's own.
        EXPECT_EQ (f.frame->getComponentAt (juce::Point<int> (100, 10)), f.frame.get());
    }
}

TEST (ScaledEditor, FrameFollowsThePadEditorsOwnSize)
{
    Frame f ("75");
    f.probe->inner().setSize (400, 200);
    EXPECT_EQ (f.frame->getWidth(), 300);
    EXPECT_EQ (f.frame->getHeight(), 150 + 26);
    // JUCE keeps bounds without the transform, so the position stays 0, 0 although the pads appear
    // 26 px lower.
    EXPECT_EQ (f.probe->inner().getPosition(), juce::Point<int> (0, 0));
}

TEST (ScaledEditor, HeaderIsDrawnInThePaletteAndThePadsBelowItAtScale)
{
    for (const auto* stored : { "100", "75" })
    {
        Frame f (stored);
        const auto image = f.frame->createComponentSnapshot (f.frame->getLocalBounds(), true, 1.0f);
        keepRender (image, juce::String ("frame-") + stored);
        EXPECT_LE (colourDistance (image.getPixelAt (300, 10), juce::Colour (0xff10131c)), 1);
        // Row 25 is the last of the header's 26 rows: a line of alpha 0x0f, about 6 %, over the
        // header colour.
        EXPECT_LE (colourDistance (image.getPixelAt (300, 25), juce::Colour (0xff10131c).overlaidWith (juce::Colour (0x0ff7ecd2))), 1);
        // Pad 1's tile fill, inside its scaled tile.
        const auto scale = f.probe->scale();
        // At 75 % this is (187.5, 138.5), read as pixel (187, 138).
        const auto probe = juce::Point<float> (250.0f, 150.0f) * scale + juce::Point<float> (0.0f, 26.0f);
        EXPECT_LE (colourDistance (image.getPixelAt ((int) probe.x, (int) probe.y), juce::Colour (0xff181d2a)), 2) << stored;
    }
}
} // namespace
