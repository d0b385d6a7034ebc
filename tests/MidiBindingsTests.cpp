#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Fixtures.h"
#include "engine/control/MidiBindings.h"

namespace
{
using qn::MidiControl;
using Kind = qn::MidiControl::Kind;

// The low four bits of the status byte are the channel, counted from 0, so 0xb1 is a controller on
// channel 1. Controllers press from 64 upwards, notes at any velocity but 0, and a message too
// short for its kind yields nothing.
TEST (MidiControl, OnlyPressesCount)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::optional<MidiControl> pressed;
    };
    const Case cases[] = {
        { "note-on", { 0x90, 60, 1 }, MidiControl { Kind::note, 0, 60 } },
        { "note-on at velocity 0 is a note-off", { 0x93, 60, 0 }, std::nullopt },
        { "note-off", { 0x80, 60, 100 }, std::nullopt },
        { "controller at 64", { 0xb1, 20, 64 }, MidiControl { Kind::controller, 1, 20 } },
        { "controller at 63", { 0xb1, 20, 63 }, std::nullopt },
        { "program change", { 0xcf, 5 }, MidiControl { Kind::program, 15, 5 } },
        { "pitch bend", { 0xe0, 0, 64 }, std::nullopt },
        { "a note-on cut short", { 0x90, 60 }, std::nullopt },
        { "a status byte alone", { 0xc0 }, std::nullopt },
        { "SysEx", { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        const auto pressed = MidiControl::pressedBy (c.bytes.data(), (int) c.bytes.size());
        ASSERT_EQ (pressed.has_value(), c.pressed.has_value()) << c.what;
        if (pressed.has_value())
        {
            EXPECT_TRUE (*pressed == *c.pressed) << c.what;
        }
    }
}

// Every message lands on sample 0 of the block, and messages at the same position keep the order
// of the list.
juce::MidiBuffer messages (std::initializer_list<juce::MidiMessage> list)
{
    juce::MidiBuffer midi;
    for (const auto& m : list)
        midi.addEvent (m, 0);
    return midi;
}

struct Rig
{
    Rig()
    {
        for (int pad = 0; pad < qn::padsPerPage; ++pad)
        {
            harness.load (pad, 48000.0, 48000 * 4, [] (int, int64_t) { return 0.25f; });
            harness.setParameter (qn::ids::keep (pad), 1.0f);
        }
        harness.setParameter (qn::ids::fade, 10.0f);
    }

    // Plays the messages in one block and 20 ms after (twice the pads' Fade Out); the pads
    // sounding then.
    std::vector<int> play (std::initializer_list<juce::MidiMessage> list)
    {
        auto midi = messages (list);
        harness.runBlock (midi);
        harness.run (960);
        std::vector<int> playing;
        for (int pad = 0; pad < qn::padsPerPage; ++pad)
            if (harness.processor.voices().isPlaying (pad))
                playing.push_back (pad);
        return playing;
    }

    // Must stay declared before the reference below, which is initialised from this member's
    // processor.
    qn::test::Harness harness;
    qn::MidiBindings& bindings = harness.processor.midiBindings();
};

// Bindings count channels from 0 while juce::MidiMessage counts from 1, so a binding on channel 4
// answers to controllerEvent (5, ...). Fixed notes run up from 36 for pad index 0, which makes
// note 40 index 4.
TEST (MidiBindings, LearntControlsComeBeforeTheFixedNotes)
{
    Rig rig;
    rig.bindings.bind (9, { Kind::note, 0, 40 });   // note 40 would be pad 5
    rig.bindings.bind (2, { Kind::controller, 4, 20 });
    rig.bindings.bind (14, { Kind::program, 9, 7 });

    EXPECT_EQ (rig.play ({ juce::MidiMessage::noteOn (1, 40, (juce::uint8) 1) }), std::vector<int> { 9 });
    // The same note on another channel is not the learnt one: the fixed note plays.
    EXPECT_EQ (rig.play ({ juce::MidiMessage::noteOn (2, 40, (juce::uint8) 127) }), (std::vector<int> { 4, 9 }));
    // A value of 10 is below the threshold of 64, so the list stays as it was; the 100 on the next
    // line starts pad 2.
    EXPECT_EQ (rig.play ({ juce::MidiMessage::controllerEvent (5, 20, 10) }), (std::vector<int> { 4, 9 }));
    EXPECT_EQ (rig.play ({ juce::MidiMessage::controllerEvent (5, 20, 100) }), (std::vector<int> { 2, 4, 9 }));
    EXPECT_EQ (rig.play ({ juce::MidiMessage::programChange (10, 7) }), (std::vector<int> { 2, 4, 9, 14 }));
}

TEST (MidiBindings, GlobalActionsCanBeLearnt)
{
    Rig rig;
    rig.bindings.bind (qn::midiTarget::stopAll, { Kind::controller, 0, 1 });
    rig.bindings.bind (qn::midiTarget::fadeAll, { Kind::note, 0, 100 });
    rig.bindings.bind (qn::midiTarget::measure, { Kind::program, 0, 0 });

    rig.harness.setParameter (qn::ids::fadeAllTime, 30.0f);
    rig.play ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 90), juce::MidiMessage::noteOn (1, 37, (juce::uint8) 90) });
    EXPECT_EQ (rig.play ({ juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90) }), (std::vector<int> { 0, 1 }))
        << "a fade of 30 s still sounds";
    // Stopping all must cut through the 30 s fade already under way: both pads have to be silent
    // within the 20 ms that play() waits.
    EXPECT_EQ (rig.play ({ juce::MidiMessage::controllerEvent (1, 1, 127) }), std::vector<int> {});

    EXPECT_EQ (rig.harness.processor.measureState(), qn::MeasureState::idle);
    rig.play ({ juce::MidiMessage::programChange (1, 0) });
    EXPECT_NE (rig.harness.processor.measureState(), qn::MeasureState::idle);
}

TEST (MidiBindings, LearningTakesTheNextControlAndNothingElse)
{
    Rig rig;
    // Learning takes two steps: a block hears the control and holds it back from playing, then
    // settleLearnt() makes it the binding and ends the learning. Note 38 would otherwise start pad
    // index 2.
    rig.bindings.learn (6);
    // What the learning hears does not play, fixed note or not.
    EXPECT_EQ (rig.play ({ juce::MidiMessage::noteOn (3, 38, (juce::uint8) 50) }), std::vector<int> {});
    EXPECT_TRUE (rig.bindings.settleLearnt());
    EXPECT_EQ (rig.bindings.learning(), -1);
    ASSERT_TRUE (rig.bindings.boundTo (6).has_value());
    EXPECT_TRUE (*rig.bindings.boundTo (6) == (MidiControl { Kind::note, 2, 38 }));
    EXPECT_EQ (rig.play ({ juce::MidiMessage::noteOn (3, 38, (juce::uint8) 50) }), std::vector<int> { 6 });

    // Nothing heard yet: nothing bound.
    rig.bindings.learn (7);
    // With nothing heard, settling returns false and leaves the learning armed for pad 7. learn
    // (-1) calls it off, so note 43 reaches its fixed pad, 43 - 36 = 7, instead of being captured.
    EXPECT_FALSE (rig.bindings.settleLearnt());
    EXPECT_EQ (rig.bindings.learning(), 7);
    rig.bindings.learn (-1);
    EXPECT_EQ (rig.play ({ juce::MidiMessage::noteOn (1, 43, (juce::uint8) 50) }), (std::vector<int> { 6, 7 }));
}

// Binding keeps the relation one to one in both directions: it takes the control away from its
// former target and drops the target's former control. targetOf() gives -1 for a control that is
// bound to nothing.
TEST (MidiBindings, AControlServesOneTargetAndATargetHasOneControl)
{
    qn::MidiBindings b;
    const MidiControl cc { Kind::controller, 0, 20 }, note { Kind::note, 0, 60 };
    b.bind (3, cc);
    b.bind (4, cc);
    EXPECT_FALSE (b.boundTo (3).has_value()) << "the control moved to its new target";
    EXPECT_EQ (b.targetOf (cc), 4);
    b.bind (4, note);
    EXPECT_EQ (b.targetOf (cc), -1) << "the target's old control is free again";
    EXPECT_EQ (b.targetOf (note), 4);
    b.forget (4);
    EXPECT_EQ (b.targetOf (note), -1);
    EXPECT_FALSE (b.boundTo (4).has_value());
}

TEST (MidiBindings, TheSessionTextReadsBackAndSkipsWhatIsNotABinding)
{
    qn::MidiBindings b;
    b.bind (0, { Kind::note, 0, 60 });
    b.bind (15, { Kind::controller, 15, 127 });
    b.bind (qn::midiTarget::measure, { Kind::program, 3, 0 });
    const auto text = b.toText();
    // Pads and channels are written counting from 1, but note, controller and program numbers as
    // they are: index 15 on channel 15 with controller 127 becomes pad16=cc:16:127.
    EXPECT_EQ (text, "pad1=note:1:60 pad16=cc:16:127 measure=program:4:0");

    struct Case
    {
        const char* what;
        juce::String text;
        juce::String keptAs;
    };
    // A bad part is dropped by itself and reading goes on with the next. Channels outside 1 to 16
    // and numbers above 127 are refused, as are signs, trailing letters and 0001, even though its
    // value would be in range.
    const Case cases[] = {
        { "its own text", text, text },
        { "nothing", "", "" },
        { "garbage between good parts", "pad2=note:1:61 ### =:: pad3=cc:0:5 pad4=cc:17:5 pad5=note:1:128 stopall=cc:1:1",
          "pad2=note:1:61 stopall=cc:1:1" },
        { "unknown target and kind", "pad17=note:1:1 pad0=note:1:1 fadeall=pitch:1:1", "" },
        { "signs, spaces and long numbers", "pad1=note:+1:60 pad2=note:1:-1 pad3=note:0001:60 pad4=note:1:6x", "" },
        { "one control named twice: the last wins", "pad1=note:1:60 pad2=note:1:60", "pad2=note:1:60" },
    };
    for (const auto& c : cases)
    {
        qn::MidiBindings read;
        // Bound beforehand to show that reading replaces everything: if it merely added,
        // pad8=note:1:1 would turn up in each result, even for the empty text.
        read.bind (7, { Kind::note, 0, 1 });
        read.setFromText (c.text);
        EXPECT_EQ (read.toText(), c.keptAs) << c.what;
    }
}

TEST (MidiBindings, TheSessionKeepsThem)
{
    qn::test::Harness harness;
    harness.processor.midiBindings().bind (5, { Kind::controller, 2, 33 });
    juce::MemoryBlock saved;
    harness.processor.getStateInformation (saved);
    // A second processor that shares nothing with the first but the saved block, so the binding
    // can only have come from the session.
    qn::PadsProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.midiBindings().toText(), "pad6=cc:3:33");
}
} // namespace
