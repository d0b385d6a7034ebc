#include <gtest/gtest.h>

#include "Fixtures.h"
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

juce::String xmlText (const juce::MemoryBlock& blob)
{
    // Skips the 4 magic bytes and the 4 length bytes, and leaves out the closing zero: a blob of
    // 109 bytes holds 100 bytes of text. A blob shorter than 9 bytes must not come here.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

float value (qn::PadsProcessor& p, const juce::String& id)
{
    // Gives the value in the parameter's own unit, not as 0 to 1. The id has to exist, because the
    // pointer is used unchecked.
    return p.parameters().getRawParameterValue (id)->load();
}

void set (qn::PadsProcessor& p, const juce::String& id, float v)
{
    auto* parameter = p.parameters().getParameter (id);
    // The host side speaks in 0 to 1, so a value such as -12.5 is converted first and comes back
    // from value() as -12.5.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
}

TEST (SessionState, BlobLayoutByteForByte)
{
    qn::PadsProcessor p;
    const auto blob = save (p);
    // Unsigned, so that a length byte above 0x7F is not extended with its sign when it is widened
    // below.
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (std::string ((const char*) bytes, 4), "VC2!");
    // The lowest byte comes first: 2C 01 00 00 is 44 + 256 = 300.
    const auto length = (uint32_t) bytes[4] | (uint32_t) bytes[5] << 8 | (uint32_t) bytes[6] << 16 | (uint32_t) bytes[7] << 24;
    EXPECT_EQ (length, blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = xmlText (blob);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QNPads ")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    // file1 ... file16 then preset, each empty for a new instance.
    int last = -1;
    for (int k = 1; k <= 16; ++k)
    {
        // The leading space and the equals sign keep "file1" from matching "file10". A missing
        // attribute gives -1, which is never greater than last, so absence fails as well as wrong
        // order.
        const auto at = text.indexOf (" file" + juce::String (k) + "=\"\"");
        EXPECT_GT (at, last) << "file" << k;
        last = at;
    }
    EXPECT_GT (text.indexOf (" preset=\"\""), last);

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 75);
    const auto* first = xml->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "PARAM");
    EXPECT_EQ (xml->getChildByAttribute ("id", "fadeall")->getStringAttribute ("value"), "5.0");
}

TEST (SessionState, RoundTripsParametersPadsAndPresetName)
{
    TempFolder temp;
    const auto a = writeAudio (temp.file ("first.wav"), Codec::wav, 48000.0, 2, 4800, [] (int, int64_t) { return 0.25f; });
    qn::PadsProcessor source;
    ASSERT_TRUE (source.show().loadPad (0, a));
    source.show().markPadMissing (4, temp.file ("gone.wav").getFullPathName());
    set (source, qn::ids::gain (0), -12.5f);
    set (source, qn::ids::loop (0), 1.0f);
    set (source, qn::ids::delay, 250.0f);
    set (source, qn::ids::group, 3.0f);
    restorePresetName (source, "Sunday");
    const auto blob = save (source);

    qn::PadsProcessor target;
    restore (target, blob);
    EXPECT_EQ (target.show().pads().content (0).path, a.getFullPathName());
    EXPECT_TRUE (target.show().pads().sample (0));
    EXPECT_EQ (target.show().pads().content (4).path, temp.file ("gone.wav").getFullPathName());
    EXPECT_EQ (target.show().pads().content (4).name, "gone");
    EXPECT_TRUE (target.show().pads().content (4).missing);
    EXPECT_FLOAT_EQ (value (target, qn::ids::gain (0)), -12.5f);
    EXPECT_FLOAT_EQ (value (target, qn::ids::loop (0)), 1.0f);
    EXPECT_FLOAT_EQ (value (target, qn::ids::delay), 250.0f);
    EXPECT_FLOAT_EQ (value (target, qn::ids::group), 3.0f);
    EXPECT_EQ (target.show().presetName(), "Sunday");

    // Saving again writes the missing pad's path once more.
    EXPECT_TRUE (xmlText (save (target)).contains ("file5=\"" + temp.file ("gone.wav").getFullPathName() + "\""));
}

TEST (SessionState, RejectedBlobsChangeNothing)
{
    qn::PadsProcessor reference;
    set (reference, qn::ids::delay, 300.0f);
    restorePresetName (reference, "Other");
    const auto good = save (reference);

    auto withBytes = [&] (std::function<void (juce::MemoryBlock&)> change) {
        auto b = good;
        change (b);
        return b;
    };
    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "other magic", withBytes ([] (juce::MemoryBlock& b) { b[3] = '?'; }) },
        { "zero length", withBytes ([] (juce::MemoryBlock& b) { b[4] = b[5] = b[6] = b[7] = 0; }) },
        { "negative length", withBytes ([] (juce::MemoryBlock& b) { b[7] = (char) 0x80; }) },
        { "not XML", stateBlob ("this is not xml <<<") },
        { "other root", stateBlob ("<OtherPlugin file1=\"/x.wav\" preset=\"X\"/>") },
        { "cut short", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        // Found by fuzzing: JUCE's XML parser never finished on this one...
        { "processing instruction in an element", stateBlob ("<QNPads file1=\"\"><?x?>text</QNPads>") },
        // ... and read past the text on these bytes.
        { "invalid UTF-8", [] { juce::MemoryBlock b; fixture ("state-invalid-utf8.bin").loadFileAsData (b); return b; }() },
    };

    TempFolder temp;
    const auto a = writeAudio (temp.file ("kept.wav"), Codec::wav, 48000.0, 2, 480, [] (int, int64_t) { return 0.1f; });
    for (const auto& c : cases)
    {
        qn::PadsProcessor p;
        ASSERT_TRUE (p.show().loadPad (2, a));
        set (p, qn::ids::delay, 42.0f);
        restorePresetName (p, "Mine");
        const auto sample = p.show().pads().sample (2);

        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_EQ (p.show().pads().sample (2), sample) << c.what;
        EXPECT_EQ (p.show().pads().content (2).path, a.getFullPathName()) << c.what;
        EXPECT_FLOAT_EQ (value (p, qn::ids::delay), 42.0f) << c.what;
        EXPECT_EQ (p.show().presetName(), "Mine") << c.what;
    }
}

TEST (SessionState, ReadingRulesOfTheTree)
{
    TempFolder temp;
    const auto a = writeAudio (temp.file ("a.wav"), Codec::wav, 48000.0, 2, 480, [] (int, int64_t) { return 0.1f; });

    // Root tag in other letter case, no file5, no preset, a relative path on pad 7.
    qn::PadsProcessor p;
    ASSERT_TRUE (p.show().loadPad (4, a));
    restorePresetName (p, "Before");
    restore (p, stateBlob ("<qnpads file1=\"" + a.getFullPathName() + "\" file7=\"relative/b.wav\">"
                        "<PARAM id=\"fade\" value=\"1200.0\"/></qnpads>"));
    EXPECT_EQ (p.show().pads().content (0).path, a.getFullPathName());
    EXPECT_TRUE (p.show().pads().sample (0));
    EXPECT_TRUE (p.show().pads().content (4).path.isEmpty()) << "no file5 empties pad 5";
    EXPECT_FALSE (p.show().pads().sample (4));
    EXPECT_TRUE (p.show().pads().content (6).missing) << "a relative path is never opened";
    EXPECT_EQ (p.show().pads().content (6).path, "relative/b.wav");
    EXPECT_TRUE (p.show().presetName().isEmpty());
    EXPECT_FLOAT_EQ (value (p, qn::ids::fade), 1200.0f);
}

TEST (SessionState, ABlobCannotPullInOtherFiles)
{
    TempFolder temp;
    const auto secret = temp.file ("secret.txt");
    secret.replaceWithText ("/the/secret/content.wav");
    qn::PadsProcessor p;
    restore (p, stateBlob ("<!DOCTYPE QNPads [<!ENTITY % s SYSTEM \"" + secret.getFullPathName() + "\"> <!ENTITY e %s; >]>"
                        "<QNPads file1=\"&e;\"/>"));
    EXPECT_FALSE (p.show().pads().content (0).path.contains ("secret"));
}

TEST (SessionState, TheSamePathIsLeftAloneEvenWhenMissing)
{
    TempFolder temp;
    const auto later = temp.file ("appears-later.wav");
    qn::PadsProcessor p;
    p.show().markPadMissing (2, later.getFullPathName());
    const auto blob = save (p);

    // The file turns up, but restoring the same path does not try it again.
    writeAudio (later, Codec::wav, 48000.0, 2, 480, [] (int, int64_t) { return 0.1f; });
    restore (p, blob);
    EXPECT_TRUE (p.show().pads().content (2).missing);
    EXPECT_FALSE (p.show().pads().sample (2));

    // A fresh processor (the session reopened) does.
    qn::PadsProcessor reopened;
    restore (reopened, blob);
    EXPECT_FALSE (reopened.show().pads().content (2).missing);
    EXPECT_TRUE (reopened.show().pads().sample (2));
}

TEST (SessionState, UnknownAttributesAndChildrenAreWrittenBack)
{
    qn::PadsProcessor p;
    restore (p, stateBlob ("<QNPads future=\"kept\" preset=\"P\"><PARAM id=\"delay\" value=\"12.0\"/>"
                        "<Extra note=\"from a later version\"/></QNPads>"));
    const auto text = xmlText (save (p));
    EXPECT_TRUE (text.contains ("future=\"kept\"")) << text;
    EXPECT_TRUE (text.contains ("<Extra note=\"from a later version\"/>")) << text;
    EXPECT_FLOAT_EQ (value (p, qn::ids::delay), 12.0f);
    EXPECT_EQ (p.show().presetName(), "P");

    // The attribute order stays that of the restored tree.
    EXPECT_LT (text.indexOf ("future="), text.indexOf ("preset="));
    EXPECT_LT (text.indexOf ("preset="), text.indexOf ("file1="));
}
} // namespace
