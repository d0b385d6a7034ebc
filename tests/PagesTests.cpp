#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "Fixtures.h"
#include "StateBlob.h"

// Pages of sixteen pads: which pads the notes, the lights and the commands address, what the
// session keeps of pages 2 to 8, and that page 1 stays as a release of sixteen pads keeps it.
namespace
{
using namespace qn::test;

float dc (int, int64_t)
{
    return 0.25f;
}

using Sent = std::vector<std::tuple<int, int, int>>;

Sent runBlock (Harness& h, std::initializer_list<juce::MidiMessage> in = {})
{
    juce::MidiBuffer midi;
    for (const auto& m : in)
        midi.addEvent (m, 0);
    h.runBlock (midi);
    Sent sent;
    for (const auto event : midi)
        sent.emplace_back (event.data[0], event.data[1], event.data[2]);
    return sent;
}

juce::ValueTree stateOf (qn::PadsProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

TEST (Pages, SelectingSteppingAndNaming)
{
    qn::Pages pages;
    pages.select (qn::numPages);
    pages.select (-1);
    EXPECT_EQ (pages.current(), 0) << "a page out of range changes nothing";
    pages.step (-1);
    EXPECT_EQ (pages.current(), 0);
    pages.select (qn::numPages - 1);
    pages.step (1);
    EXPECT_EQ (pages.current(), qn::numPages - 1) << "the last page stays the last";
    EXPECT_EQ (pages.firstPad(), (qn::numPages - 1) * qn::padsPerPage);

    const struct
    {
        const char* given;
        const char* shown;
    } names[] = {
        { "Band", "Band" },
        { "  Walk-in  ", "Walk-in" },
        { "Line\nbreak\ttab\x7f", "Linebreaktab" },
        { "", "Page 3" },
        { "   ", "Page 3" },
        { "A name far longer than any tab could ever show", "A name far longer than a" },
    };
    for (const auto& n : names)
    {
        pages.rename (2, n.given);
        EXPECT_EQ (pages.shownName (2), n.shown) << n.given;
    }
    EXPECT_EQ (pages.shownName (qn::numPages), "Page 9") << "a page out of range has no given name";
}

TEST (Pages, NotesAndLightsFollowThePageShownWhilePadsSoundOnEveryPage)
{
    Harness h;
    auto& p = h.processor;
    ASSERT_TRUE (h.load (0, 48000.0, 48000 * 4, dc));
    ASSERT_TRUE (h.load (2 * qn::padsPerPage, 48000.0, 48000 * 4, dc));
    runBlock (h);

    // Note 36 fires the first pad of the page shown: page 1's, then page 3's; its light shows
    // the pad of the page shown.
    EXPECT_EQ (runBlock (h, { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) }), (Sent { { 0x90, 36, 127 } }));
    EXPECT_TRUE (p.voices().isPlaying (0));
    p.commands().send (qn::ShowCommand::page (2));
    EXPECT_EQ (runBlock (h), (Sent { { 0x90, 36, 1 } })) << "page 3's first pad is loaded, not playing";
    EXPECT_EQ (runBlock (h, { juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) }), (Sent { { 0x90, 36, 127 } }));
    EXPECT_TRUE (p.voices().isPlaying (2 * qn::padsPerPage));
    EXPECT_TRUE (p.voices().isPlaying (0)) << "a pad sounds on while its page is hidden";
    EXPECT_TRUE (p.show().pageSounds (0));
    EXPECT_TRUE (p.show().pageSounds (2));
    EXPECT_FALSE (p.show().pageSounds (1));

    // STOP ALL reaches the hidden page too.
    p.commands().send (qn::ShowCommand::stopAll());
    h.run (48000);
    EXPECT_FALSE (p.voices().isPlaying (0));
    EXPECT_FALSE (p.voices().isPlaying (2 * qn::padsPerPage));
}

TEST (Pages, LearntControlsTurnThePage)
{
    using Kind = qn::MidiControl::Kind;
    Harness h;
    auto& p = h.processor;
    p.midiBindings().bind (qn::midiTarget::nextPage, { Kind::controller, 0, 20 });
    p.midiBindings().bind (qn::midiTarget::previousPage, { Kind::controller, 0, 21 });
    p.midiBindings().bind (qn::midiTarget::firstPage + 5, { Kind::program, 0, 6 });
    const struct
    {
        juce::MidiMessage message;
        int page;
    } steps[] = {
        { juce::MidiMessage::controllerEvent (1, 20, 127), 1 },
        { juce::MidiMessage::controllerEvent (1, 20, 127), 2 },
        { juce::MidiMessage::controllerEvent (1, 21, 127), 1 },
        { juce::MidiMessage::programChange (1, 6), 5 },
        { juce::MidiMessage::controllerEvent (1, 20, 10), 5 },
    };
    for (const auto& s : steps)
    {
        runBlock (h, { s.message });
        EXPECT_EQ (p.show().pages().current(), s.page) << s.message.getDescription();
    }
    // Kept with the session by name.
    EXPECT_TRUE (p.midiBindings().toText().contains ("nextpage="));
    EXPECT_TRUE (p.midiBindings().toText().contains ("page6="));
}

TEST (Pages, TheSessionKeepsEveryPageAndLeavesPageOnesKeysAsTheyWere)
{
    Harness h;
    auto& p = h.processor;
    ASSERT_TRUE (h.load (3, 48000.0, 4800, dc));
    h.setParameter (qn::ids::gain (3), -4.5f);
    const auto pageOneOnly = stateOf (p);

    const auto far = 5 * qn::padsPerPage + 7;
    ASSERT_TRUE (h.load (far, 48000.0, 4800, dc));
    p.show().changePad (far, { -7.5f, true, true, false });
    p.show().pages().rename (5, "Sports");
    p.commands().send (qn::ShowCommand::page (5));
    const auto withPages = stateOf (p);

    // A release of sixteen pads reads the parameters and the keys of pads 1 to 16 and of the
    // show: all as they were.
    const auto readByOldRelease = [] (const juce::String& key)
    {
        const auto number = key.retainCharacters ("0123456789");
        return ! key.startsWith ("page") && (number.isEmpty() || number.getIntValue() <= qn::padsPerPage);
    };
    for (int k = 0; k < pageOneOnly.getNumProperties(); ++k)
    {
        const auto key = pageOneOnly.getPropertyName (k);
        if (! readByOldRelease (key.toString()))
            continue;
        EXPECT_EQ (withPages.getProperty (key).toString(), pageOneOnly.getProperty (key).toString()) << key.toString();
    }
    for (int c = 0; c < pageOneOnly.getNumChildren(); ++c)
        EXPECT_TRUE (withPages.getChild (c).isEquivalentTo (pageOneOnly.getChild (c))) << c;

    Harness restored;
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    restored.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    finishLoads (restored.processor);
    auto& q = restored.processor;
    EXPECT_EQ (q.show().pads().content (far).path, p.show().pads().content (far).path);
    EXPECT_EQ (q.show().pages().current(), 5);
    EXPECT_EQ (q.show().pages().shownName (5), "Sports");
    const auto c = q.show().padControls (far);
    EXPECT_FLOAT_EQ (c.gainDb, -7.5f);
    EXPECT_TRUE (c.keep);
    EXPECT_TRUE (c.loop);
    EXPECT_FALSE (c.noTrigger);
    EXPECT_FLOAT_EQ (q.show().padControls (3).gainDb, -4.5f);
}

TEST (Pages, AnOldSessionIsPageOneAndHostileValuesReadSafely)
{
    Harness h;
    auto& p = h.processor;
    // What this session holds on page 6 goes: an old session has no other pages.
    ASSERT_TRUE (h.load (90, 48000.0, 4800, dc));
    p.show().changePad (90, { 3.0f, true, false, false });
    p.commands().send (qn::ShowCommand::page (5));

    const struct
    {
        const char* what;
        const char* attributes;
        int page;
        float gain91;
        bool keep91;
    } cases[] = {
        { "a session of sixteen pads", "", 0, 0.0f, false },
        { "page and settings in range", "page=\"4\" gain91=\"-3.5\" keep91=\"1\"", 3, -3.5f, true },
        { "a page past the last", "page=\"9\"", 0, 0.0f, false },
        { "a page of words", "page=\"three\"", 0, 0.0f, false },
        { "a gain out of range and switches of other words", "gain91=\"1e9\" keep91=\"yes\"", 0, 12.0f, false },
        { "a gain below the range", "gain91=\"-1e9\"", 0, -36.0f, false },
        { "a gain of no number", "gain91=\"nan\"", 0, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto xml = juce::String ("<QNPads preset=\"\" ") + c.attributes + "/>";
        const auto blob = stateBlob (xml);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (p.show().pages().current(), c.page);
        EXPECT_TRUE (p.show().pads().content (90).path.isEmpty());
        const auto got = p.show().padControls (90);
        EXPECT_FLOAT_EQ (got.gainDb, c.gain91);
        EXPECT_EQ (got.keep, c.keep91);
        EXPECT_EQ (p.show().pages().shownName (1), "Page 2");
    }
}

TEST (Pages, APresetCarriesPadsOfEveryPage)
{
    Harness h;
    auto& p = h.processor;
    p.show().setPresetFolder (h.temp.file ("presets"));
    ASSERT_TRUE (h.load (0, 48000.0, 4800, dc));
    ASSERT_TRUE (h.load (127, 48000.0, 4800, dc));
    p.show().changePad (127, { -2.0f, false, false, true });
    ASSERT_EQ (p.show().savePreset ("Wide"), qn::Show::PresetSave::saved);

    const auto text = p.show().presetFile ("Wide").loadFileAsString();
    EXPECT_TRUE (text.contains ("index=\"128\""));

    Harness other;
    auto& q = other.processor;
    q.show().setPresetFolder (h.temp.file ("presets"));
    ASSERT_TRUE (q.show().loadPreset ("Wide"));
    finishLoads (q);
    EXPECT_EQ (q.show().pads().content (127).path, p.show().pads().content (127).path);
    EXPECT_TRUE (q.show().padControls (127).noTrigger);
    EXPECT_FLOAT_EQ (q.show().padControls (127).gainDb, -2.0f);
    EXPECT_EQ (q.show().pads().content (0).path, p.show().pads().content (0).path);
}
} // namespace
