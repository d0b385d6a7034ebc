#include <gtest/gtest.h>

#include "EditorRig.h"
#include "editor/PadGeometry.h"

namespace
{
using namespace qn::test;

// The shape in which a chooser hands over its choice: a list, here of one file or folder.
juce::Array<juce::URL> urls (const juce::File& file)
{
    return { juce::URL (file) };
}

// Runs the message loop and the window's ticks until the search or the collect is over and
// its files are on their pads.
void finishFileWork (EditorRig& rig)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 60'000;
    while (rig.proc.show().fileWork() != qn::Show::FileWork::none && juce::Time::getMillisecondCounter() < giveUp)
        if (! pumpMessages())
            juce::Thread::sleep (1);
    finishLoads (rig.proc);
    rig.tick();
}

// Three pads whose files moved from "before" to "after" (each with its print), the rig's
// session restored so that they are missing.
std::vector<juce::File> moveThreePads (EditorRig& rig)
{
    std::vector<juce::File> files;
    for (int k = 0; k < 3; ++k)
        files.push_back (rig.loadPad (k, "cue " + juce::String (k + 1)));
    juce::MemoryBlock session;
    rig.proc.getStateInformation (session);
    const auto after = rig.harness.temp.file ("after");
    after.createDirectory();
    for (auto& file : files)
    {
        const auto moved = after.getChildFile (file.getFileName());
        EXPECT_TRUE (file.moveFileTo (moved));
        file = moved;
    }
    for (int k = 0; k < 3; ++k)
        rig.proc.show().clearPad (k);
    rig.proc.setStateInformation (session.getData(), (int) session.getSize());
    return files;
}

TEST (ShowFiles, RelinkSaysWhatIsMissingSearchesAndSaysWhatItFound)
{
    EditorRig rig;
    auto& files = rig.editor->showFiles();
    rig.tick();
    EXPECT_FALSE (files.relinkButton().isVisible());
    EXPECT_TRUE (files.statusText().isEmpty());

    const auto moved = moveThreePads (rig);
    rig.tick();
    EXPECT_EQ (files.statusText(), "3 files missing");
    ASSERT_TRUE (files.relinkButton().isVisible());

    click (files.relinkButton());
    ASSERT_EQ (rig.chooserTitles.size(), 1u);
    EXPECT_EQ (rig.chooserTitles[0], "Search a folder for the missing files");
    rig.chooserCallbacks[0] (urls (rig.harness.temp.file ("after")));
    EXPECT_EQ (rig.proc.show().fileWork(), qn::Show::FileWork::searching);
    EXPECT_TRUE (files.statusText().startsWith ("Searching... "));
    EXPECT_EQ (files.relinkButton().getButtonText(), "Stop");
    EXPECT_TRUE (rig.proc.show().padView (0).searching);

    finishFileWork (rig);
    EXPECT_EQ (files.statusText(), "Found 3 files");
    EXPECT_FALSE (files.relinkButton().isVisible());
    EXPECT_TRUE (rig.questions.empty());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (rig.proc.show().pads().content (k).path, moved[(size_t) k].getFullPathName());
}

TEST (ShowFiles, FilesThatOnlyShareTheNameAreLoadedOnlyWhenConfirmed)
{
    for (const auto answer : { 0, 1 })
    {
        SCOPED_TRACE (answer);
        EditorRig rig;
        const auto moved = moveThreePads (rig);
        // Pad 2's file was replaced by another of the same name.
        writeAudio (moved[1], Codec::wav, 48000.0, 2, 4800, [] (int, int64_t) { return -0.5f; });

        click (rig.editor->showFiles().relinkButton());
        rig.chooserCallbacks[0] (urls (rig.harness.temp.file ("after")));
        finishFileWork (rig);
        ASSERT_EQ (rig.questions.size(), 1u);
        const auto& question = rig.questions[0];
        EXPECT_EQ (question.getTitle(), "Same name, maybe not the same file");
        EXPECT_TRUE (question.getMessage().contains ("Pad 2: " + moved[1].getFullPathName())) << question.getMessage();
        EXPECT_EQ (question.getButtonText (0), "Load them");
        EXPECT_TRUE (rig.proc.show().padView (1).missing);

        rig.answers[0] (answer);
        finishLoads (rig.proc);
        EXPECT_EQ (rig.proc.show().padView (1).missing, answer == 0);
        EXPECT_EQ (rig.proc.show().padView (0).missing, false);
    }
}

TEST (ShowFiles, AMissingPadOffersASearchOrItsFile)
{
    struct Case
    {
        const char* what;
        int answer;
        const char* chooserTitle; // empty: none opens
    };
    const Case cases[] = { { "search a folder", 1, "Search a folder for pad 2's file" },
                           { "choose the file", 2, "Choose the file for pad 2" },
                           { "cancel", 0, "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorRig rig;
        const auto moved = moveThreePads (rig);
        rig.press (qn::tiles::tile (1).getCentre());
        ASSERT_EQ (rig.questions.size(), 1u);
        EXPECT_EQ (rig.questions[0].getTitle(), "\"cue 2.wav\" is missing");
        EXPECT_EQ (rig.proc.voices().pendingTriggers (1), 0);
        rig.answers[0] (c.answer);

        if (juce::String (c.chooserTitle).isEmpty())
        {
            EXPECT_TRUE (rig.chooserTitles.empty());
            continue;
        }
        ASSERT_EQ (rig.chooserTitles.size(), 1u);
        EXPECT_EQ (rig.chooserTitles[0], c.chooserTitle);
        rig.chooserCallbacks[0] (urls (c.answer == 1 ? rig.harness.temp.file ("after") : moved[1]));
        finishFileWork (rig);
        // The pad's very file teaches where the others went (they moved together).
        EXPECT_EQ (rig.proc.show().missingPads(), 0);
        EXPECT_EQ (rig.proc.show().pads().content (1).path, moved[1].getFullPathName());
    }
}

TEST (ShowFiles, ASearchFromOnePadFindsEveryMissingPadInTheFolder)
{
    // Three pads whose files came from three folders, all gathered later in one.
    EditorRig rig;
    std::vector<juce::File> files;
    for (int k = 0; k < 3; ++k)
    {
        const auto from = rig.harness.temp.file ("from " + juce::String (k));
        from.createDirectory();
        auto file = rig.audioFile ("cue " + juce::String (k + 1));
        const auto placed = from.getChildFile (file.getFileName());
        ASSERT_TRUE (file.moveFileTo (placed));
        ASSERT_TRUE (rig.proc.show().loadPad (k, placed));
        files.push_back (placed);
    }
    finishLoads (rig.proc);
    juce::MemoryBlock session;
    rig.proc.getStateInformation (session);
    const auto gathered = rig.harness.temp.file ("gathered");
    gathered.createDirectory();
    for (const auto& file : files)
        ASSERT_TRUE (file.moveFileTo (gathered.getChildFile (file.getFileName())));
    for (int k = 0; k < 3; ++k)
        rig.proc.show().clearPad (k);
    rig.proc.setStateInformation (session.getData(), (int) session.getSize());
    ASSERT_EQ (rig.proc.show().missingPads(), 3);

    rig.press (qn::tiles::tile (1).getCentre());
    ASSERT_EQ (rig.questions.size(), 1u);
    rig.answers[0] (1);
    ASSERT_EQ (rig.chooserTitles.size(), 1u);
    rig.chooserCallbacks[0] (urls (gathered));
    finishFileWork (rig);
    EXPECT_EQ (rig.proc.show().missingPads(), 0) << "the search from pad 2 left the others missing";
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (rig.proc.show().pads().content (k).path, gathered.getChildFile (files[(size_t) k].getFileName()).getFullPathName());
}

TEST (ShowFiles, CollectCopiesTheSetAndSaysWhere)
{
    EditorRig rig;
    rig.loadPad (0, "intro");
    rig.loadPad (5, "outro");
    auto& files = rig.editor->showFiles();
    click (files.collectButton());
    ASSERT_EQ (rig.chooserTitles.size(), 1u);
    EXPECT_EQ (rig.chooserTitles[0], "Collect the set into a folder");
    // Neither folder of this path is created here; collecting has to make them.
    const auto target = rig.harness.temp.file ("stick/Show");
    rig.chooserCallbacks[0] (urls (target));
    finishFileWork (rig);

    EXPECT_EQ (files.statusText(), "Collected 2 files");
    ASSERT_EQ (rig.questions.size(), 1u);
    EXPECT_EQ (rig.questions[0].getTitle(), "Set collected");
    EXPECT_TRUE (rig.questions[0].getMessage().contains (target.getFullPathName()));
    EXPECT_TRUE (target.getChildFile ("intro.wav").existsAsFile());
    // The preset takes its name from the chosen folder, Show.
    EXPECT_TRUE (target.getChildFile ("Show.qnvorrel").existsAsFile());

    // Into a place that cannot hold a folder, it says why and keeps nothing.
    const auto aFile = rig.harness.temp.file ("a file");
    aFile.replaceWithText ("x");
    click (files.collectButton());
    // Choosers and questions pile up in the rig, so the second collect is found at index 1.
    rig.chooserCallbacks[1] (urls (aFile));
    finishFileWork (rig);
    ASSERT_EQ (rig.questions.size(), 2u);
    EXPECT_EQ (rig.questions[1].getTitle(), "Collect failed");
    EXPECT_TRUE (rig.questions[1].getMessage().contains ("is a file, not a folder"));
}

TEST (ShowFiles, APresetFileOpensFromTheBoxOrADrop)
{
    EditorRig rig;
    const auto kick = rig.audioFile ("kick");
    const auto preset = rig.harness.temp.file ("elsewhere/Gig.qnvorrel");
    preset.getParentDirectory().createDirectory();
    ASSERT_TRUE (kick.copyFileTo (preset.getParentDirectory().getChildFile ("kick.wav")));
    preset.replaceWithText ("<QNVorrelPreset name=\"Gig\"><Pad index=\"3\" file=\"kick.wav\"/></QNVorrelPreset>");

    auto& box = rig.probe->presetBox();
    box.setSelectedId (qn::PresetBar::openItemId, juce::sendNotificationSync);
    ASSERT_EQ (rig.chooserTitles.size(), 1u);
    EXPECT_EQ (rig.chooserTitles[0], "Open a preset file");
    rig.chooserCallbacks[0] (urls (preset));
    finishLoads (rig.proc);
    EXPECT_EQ (rig.proc.show().pads().content (2).path, preset.getParentDirectory().getChildFile ("kick.wav").getFullPathName());
    EXPECT_EQ (rig.proc.show().presetName(), "Gig");
    EXPECT_EQ (box.getText(), "Gig (from elsewhere)");

    // Dropped on the tiles, it opens as a set; something that is no preset changes nothing.
    for (int k = 0; k < 16; ++k)
        rig.proc.show().clearPad (k);
    auto& grid = rig.editor->padGrid();
    EXPECT_TRUE (grid.isInterestedInFileDrag ({ preset.getFullPathName() }));
    grid.filesDropped ({ preset.getFullPathName() }, 500, 300);
    finishLoads (rig.proc);
    EXPECT_FALSE (rig.proc.show().pads().content (2).name.isEmpty());

    const auto broken = rig.harness.temp.file ("broken.qnvorrel");
    broken.replaceWithText ("<SomethingElse/>");
    grid.filesDropped ({ broken.getFullPathName() }, 500, 300);
    ASSERT_EQ (rig.questions.size(), 1u);
    EXPECT_EQ (rig.questions[0].getTitle(), "Not a preset");
    EXPECT_FALSE (rig.proc.show().pads().content (2).name.isEmpty());
}

TEST (ShowFiles, RenderWithFilesMissing)
{
    EditorRig rig;
    rig.loadPad (0, "intro");
    rig.proc.show().markPadMissing (1, "/gone/away/snare.wav");
    rig.proc.show().markPadMissing (2, "/gone/away/hat.wav");
    rig.tick();
    keepRender (rig.render(), "files-missing");
    const auto image = rig.render();
    // The status in orange under the logo, and RELINK below it.
    const auto area = qn::ShowFiles::area();
    EXPECT_GT (inkIn (image, { area.getX(), area.getY(), area.getWidth(), 30 }, image.getPixelAt (area.getX(), area.getY())), 50);
}
} // namespace
