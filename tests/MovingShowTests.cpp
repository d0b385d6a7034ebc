#include <gtest/gtest.h>

#include "Fixtures.h"
#include "PrivateFolder.h"
#include "StateBlob.h"

namespace
{
using namespace qn::test;

juce::MemoryBlock save (qn::PadsProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void restore (qn::PadsProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

// Runs the message loop until the search or collect is over and its files are on their pads.
void finishFileWork (qn::PadsProcessor& p)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 60'000;
    while (p.show().fileWork() != qn::Show::FileWork::none && juce::Time::getMillisecondCounter() < giveUp)
        if (! pumpMessages())
            juce::Thread::sleep (1);
    finishLoads (p);
}

// A show of sixteen different short files in `folder`, some in a subfolder, loaded on the
// pads of `p` with pad levels that a preset or session keeps.
std::vector<juce::File> makeShow (const juce::File& folder, qn::PadsProcessor& p)
{
    std::vector<juce::File> files;
    for (int k = 0; k < 16; ++k)
    {
        const auto name = (k % 3 == 0 ? "jingles/" : "") + juce::String ("cue ") + juce::String (k + 1) + ".wav";
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        writeAudio (file, Codec::wav, 48000.0, 2, 2400 + 100 * k,
                    [k] (int channel, int64_t frame) { return (float) std::sin (0.01 * (double) (frame + 1) * (k + 1)) * (channel == 0 ? 0.5f : 0.25f); });
        EXPECT_TRUE (p.show().loadPad (k, file));
        files.push_back (file);
    }
    return files;
}

// Each pad of `p` holds exactly the samples `reference` decoded from the original files.
void expectSameSamples (const qn::PadsProcessor& p, const qn::PadsProcessor& reference)
{
    for (int k = 0; k < 16; ++k)
    {
        SCOPED_TRACE (k);
        const auto a = p.show().pads().sample (k);
        const auto b = reference.show().pads().sample (k);
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        ASSERT_EQ (a->buffer.getNumSamples(), b->buffer.getNumSamples());
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (a->buffer.getReadPointer (c), b->buffer.getReadPointer (c), sizeof (float) * (size_t) a->buffer.getNumSamples()), 0);
    }
}

int missing (const qn::PadsProcessor& p)
{
    return p.show().missingPads();
}

TEST (MovingShow, OneRelinkFindsAFolderOfSixteenMovedAndRenamed)
{
    TempFolder temp;
    qn::PadsProcessor original;
    makeShow (temp.file ("laptop/Friday show"), original);
    const auto session = save (original);

    // The whole folder goes elsewhere under another name.
    const auto moved = temp.file ("studio/shows/friday (final)");
    moved.getParentDirectory().createDirectory();
    ASSERT_TRUE (temp.file ("laptop/Friday show").moveFileTo (moved));

    qn::PadsProcessor p;
    restore (p, session);
    EXPECT_EQ (missing (p), 16);

    ASSERT_TRUE (p.show().relink (temp.file ("studio")));
    EXPECT_EQ (p.show().fileWork(), qn::Show::FileWork::searching);
    EXPECT_FALSE (p.show().relink (temp.file ("studio"))) << "one search at a time";
    finishFileWork (p);

    const auto report = p.show().takeRelinkReport();
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (report->relinked, 16);
    EXPECT_TRUE (report->similar.empty());
    EXPECT_FALSE (p.show().takeRelinkReport().has_value());
    EXPECT_EQ (missing (p), 0);
    expectSameSamples (p, original);

    // The new places are the session's from now on, and so is where the folder went.
    qn::PadsProcessor later;
    restore (later, save (p));
    EXPECT_EQ (missing (later), 0);
    EXPECT_TRUE (later.show().pads().content (0).path.startsWith (moved.getFullPathName()));
}

TEST (MovingShow, AFileOfTheSameNameButOtherContentWaitsForTheUser)
{
    TempFolder temp;
    qn::PadsProcessor original;
    const auto files = makeShow (temp.file ("show"), original);
    const auto session = save (original);
    ASSERT_TRUE (temp.file ("show").moveFileTo (temp.file ("moved")));
    // Pad 5's file was re-recorded under the same name.
    const auto changed = temp.file ("moved").getChildFile (files[4].getRelativePathFrom (temp.file ("show")));
    writeAudio (changed, Codec::wav, 48000.0, 2, 4800, [] (int, int64_t) { return 0.1f; });

    qn::PadsProcessor p;
    restore (p, session);
    ASSERT_TRUE (p.show().relink (temp.file ("moved")));
    finishFileWork (p);
    const auto report = p.show().takeRelinkReport();
    ASSERT_TRUE (report.has_value());
    EXPECT_EQ (report->relinked, 15);
    ASSERT_EQ (report->similar.size(), 1u);
    EXPECT_EQ (report->similar[0].pad, 4);
    EXPECT_EQ (report->similar[0].file, changed);
    EXPECT_TRUE (p.show().padView (4).missing);
    EXPECT_EQ (p.show().pads().content (4).path, files[4].getFullPathName());

    // Confirmed, it loads, with the print of what it is now.
    p.show().loadSimilar (report->similar);
    finishLoads (p);
    EXPECT_EQ (missing (p), 0);
    EXPECT_EQ (p.show().pads().sample (4)->frames(), 4800);
    EXPECT_EQ (p.show().pads().content (4).path, changed.getFullPathName());
}

TEST (MovingShow, OnePadFoundLeadsToTheOthersAndLaterRestoresFollow)
{
    TempFolder temp;
    qn::PadsProcessor original;
    const auto files = makeShow (temp.file ("media/old/show"), original);
    const auto session = save (original);
    temp.file ("home/me").createDirectory();
    ASSERT_TRUE (temp.file ("media/old/show").moveFileTo (temp.file ("home/me/show")));

    qn::PadsProcessor p;
    restore (p, session);
    EXPECT_EQ (missing (p), 16);
    // The user points one pad at its file; the fifteen others are tried at the same place.
    p.show().relinkPadTo (0, temp.file ("home/me/show").getChildFile (files[0].getRelativePathFrom (temp.file ("media/old/show"))));
    finishLoads (p);
    EXPECT_EQ (missing (p), 0);
    expectSameSamples (p, original);

    // A later restore of the old session in this processor finds them at once, before any pad
    // is marked missing; so does a new processor given the session that learnt the move.
    for (int k = 0; k < 16; ++k)
        p.show().clearPad (k);
    restore (p, session);
    finishLoads (p);
    EXPECT_EQ (missing (p), 0);

    auto learnt = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (save (p).getData()) + 8));
    ASSERT_NE (learnt, nullptr);
    auto old = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (session.getData()) + 8));
    for (int k = 0; k < 16; ++k)
        learnt->setAttribute ("file" + juce::String (k + 1), old->getStringAttribute ("file" + juce::String (k + 1)));
    qn::PadsProcessor next;
    restore (next, stateBlob (learnt->toString (juce::XmlElement::TextFormat().singleLine())));
    finishLoads (next);
    EXPECT_EQ (missing (next), 0);
    expectSameSamples (next, original);
}

TEST (MovingShow, AFileIsFoundBesideTheSessionsOtherFiles)
{
    TempFolder temp;
    qn::PadsProcessor original;
    const auto kick = temp.file ("show/kick.wav");
    const auto snare = temp.file ("elsewhere/snare.wav");
    snare.getParentDirectory().createDirectory();
    kick.getParentDirectory().createDirectory();
    writeAudio (kick, Codec::wav, 48000.0, 2, 1000, [] (int, int64_t) { return 0.2f; });
    writeAudio (snare, Codec::wav, 48000.0, 2, 2000, [] (int, int64_t) { return 0.3f; });
    original.show().loadPad (0, kick);
    original.show().loadPad (1, snare);
    const auto session = save (original);
    // The snare joined the kick's folder; a file of the same name but other content does not count.
    ASSERT_TRUE (snare.moveFileTo (temp.file ("show/snare.wav")));

    qn::PadsProcessor p;
    restore (p, session);
    finishLoads (p);
    EXPECT_EQ (missing (p), 0);
    EXPECT_EQ (p.show().pads().content (1).path, temp.file ("show/snare.wav").getFullPathName());

    writeAudio (temp.file ("show/snare.wav"), Codec::wav, 48000.0, 2, 2000, [] (int, int64_t) { return -0.3f; });
    qn::PadsProcessor q;
    restore (q, session);
    finishLoads (q);
    EXPECT_TRUE (q.show().padView (1).missing);
}

TEST (MovingShow, ACollectedSetOpensFromAnywhereWithTheOriginalsGone)
{
    TempFolder temp;
    PrivateFolder home ("HOME");
    qn::PadsProcessor original;
    const auto files = makeShow (temp.file ("show"), original);
    original.parameters().getParameter ("gain3")->setValueNotifyingHost (0.25f);
    ASSERT_TRUE (original.show().collect (temp.file ("stick/Friday")));
    EXPECT_FALSE (original.show().collect (temp.file ("stick/again"))) << "one piece of file work at a time";
    finishFileWork (original);
    const auto outcome = original.show().takeCollectReport();
    ASSERT_TRUE (outcome.has_value());
    ASSERT_TRUE (outcome->done) << outcome->problem;
    EXPECT_EQ (outcome->filesCopied, 16);

    // The originals go, and the stick's folder is opened from somewhere else.
    ASSERT_TRUE (temp.file ("show").deleteRecursively());
    temp.file ("other machine").createDirectory();
    ASSERT_TRUE (temp.file ("stick/Friday").moveFileTo (temp.file ("other machine/Friday")));
    const auto preset = temp.file ("other machine/Friday").getChildFile (outcome->preset.getFileName());

    qn::PadsProcessor p;
    ASSERT_TRUE (p.show().openPresetFile (preset));
    finishLoads (p);
    EXPECT_EQ (missing (p), 0);
    // The original's samples were decoded before the files went.
    expectSameSamples (p, original);
    EXPECT_FLOAT_EQ (p.parameters().getParameter ("gain3")->getValue(), 0.25f);

    // Saved into the presets, it names the copies where they are now.
    p.show().setPresetFolder (temp.file ("presets"));
    ASSERT_EQ (p.show().savePreset (p.show().presetName()), qn::Show::PresetSave::saved);
    qn::PadsProcessor q;
    q.show().setPresetFolder (temp.file ("presets"));
    ASSERT_TRUE (q.show().loadPreset (p.show().presetName()));
    finishLoads (q);
    EXPECT_EQ (missing (q), 0);
    expectSameSamples (q, original);
}

TEST (MovingShow, HostilePrintsMakeThePadUnknownNeverACrash)
{
    TempFolder temp;
    const auto file = temp.file ("kick.wav");
    writeAudio (file, Codec::wav, 48000.0, 2, 1000, [] (int, int64_t) { return 0.2f; });
    for (const auto* print : { "", "garbage", "1 2 3", "99999999999999999999 00 1", "-5 0123456789abcdef 1",
                               "1 0123456789abcdef 1 1", "ffffffffffffffff ffffffffffffffff ffffffffffffffff" })
    {
        SCOPED_TRACE (print);
        // In a session: the file that is there loads; a missing one has no print to be known by.
        const auto xml = juce::String ("<QNPads file1=\"") + file.getFullPathName() + "\" fingerprint1=\"" + print
                         + "\" file2=\"/gone/kick.wav\" fingerprint2=\"" + print + "\"/>";
        qn::PadsProcessor p;
        restore (p, stateBlob (xml));
        EXPECT_FALSE (p.show().padView (0).missing);
        EXPECT_TRUE (p.show().padView (1).missing);
        EXPECT_FALSE (p.show().pads().content (1).print.has_value());

        // In a preset, alike.
        const auto preset = temp.file ("p.qnvorrel");
        preset.replaceWithText ("<QNVorrelPreset name=\"x\"><Pad index=\"1\" file=\"" + file.getFullPathName()
                                + "\" fingerprint=\"" + print + "\"/><Pad index=\"2\" file=\"/gone/kick.wav\" fingerprint=\""
                                + print + "\"/></QNVorrelPreset>");
        ASSERT_TRUE (p.show().openPresetFile (preset));
        finishLoads (p);
        EXPECT_FALSE (p.show().padView (0).missing);
        EXPECT_TRUE (p.show().padView (1).missing);

        // A search finds the file of that name, and asks before loading it.
        ASSERT_TRUE (p.show().relink (temp.folder));
        finishFileWork (p);
        const auto report = p.show().takeRelinkReport();
        ASSERT_TRUE (report.has_value());
        EXPECT_EQ (report->relinked, 0);
        EXPECT_EQ (report->similar.size(), 1u);
    }
}
} // namespace
