#include <gtest/gtest.h>

#include "plugin/player/PadsProcessor.h"
#include "engine/state/SettingsFolder.h"

namespace
{
using Set = juce::AudioChannelSet;

// A position in either list is the bus's index, so the first output is the main bus and the second
// the speaker. An empty list means no bus at all, unlike a list holding Set::disabled(), which is
// a bus with zero channels.
struct LayoutCase
{
    const char* what;
    std::vector<Set> inputs;
    std::vector<Set> outputs;
    bool accepted;
};

juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& s : c.inputs)
        layout.inputBuses.add (s);
    for (const auto& s : c.outputs)
        layout.outputBuses.add (s);
    return layout;
}

TEST (BusLayout, AcceptsOnlyStereoMainAndStereoOrDisabledSpeaker)
{
    const LayoutCase cases[] = {
        { "stereo main and speaker", {}, { Set::stereo(), Set::stereo() }, true },
        { "speaker disabled", {}, { Set::stereo(), Set::disabled() }, true },
        { "main alone", {}, { Set::stereo() }, true },
        { "empty input bus", { Set::disabled() }, { Set::stereo(), Set::stereo() }, true },
        { "extra buses not inspected", {}, { Set::stereo(), Set::stereo(), Set::mono() }, true },
        { "mono main", {}, { Set::mono(), Set::stereo() }, false },
        { "disabled main", {}, { Set::disabled(), Set::stereo() }, false },
        { "no outputs", {}, {}, false },
        { "non-empty input", { Set::stereo() }, { Set::stereo(), Set::stereo() }, false },
        { "mono speaker", {}, { Set::stereo(), Set::mono() }, false },
        { "surround speaker", {}, { Set::stereo(), Set::create5point1() }, false },
        { "surround main", {}, { Set::create5point1(), Set::stereo() }, false },
    };

    // One processor serves the whole table: the query is const and applies no layout, so no case
    // affects the next.
    qn::PadsProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (c)), c.accepted) << c.what;
}

TEST (BusLayout, NewInstanceHasTwoStereoOutputsAndNoInput)
{
    qn::PadsProcessor processor;
    EXPECT_EQ (processor.getBusCount (true), 0);
    // Fatal on a mismatch, since getBus returns null for an index out of range and the lines below
    // dereference it.
    ASSERT_EQ (processor.getBusCount (false), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Main");
    EXPECT_EQ (processor.getBus (false, 1)->getName(), "Speaker");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 1)->getCurrentLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (false, 1)->isEnabled());
}

TEST (Identity, NameMidiProgramsAndTail)
{
    qn::PadsProcessor p;
    EXPECT_EQ (p.getName(), "QN Vorrel");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi()) << "the pads' lights";
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // Hosts list the one program by its name; an empty name shows as a nameless preset.
    EXPECT_EQ (p.getProgramName (0), "QN Vorrel");
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 1.0);
}

TEST (Identity, NewInstanceHasEmptySilentPadsAndDefaultTrigger)
{
    qn::PadsProcessor p;
    EXPECT_TRUE (p.values().duck());
    EXPECT_EQ (p.values().group(), 0);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FALSE (p.show().pads().sample (i));
        EXPECT_TRUE (p.show().pads().content (i).name.isEmpty());
        EXPECT_TRUE (p.show().pads().content (i).path.isEmpty());
        EXPECT_FALSE (p.show().pads().content (i).missing);
        EXPECT_FALSE (p.voices().isPlaying (i));
    }

    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> out (4, 256);
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.5f, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    p.processBlock (out, midi);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ (out.getMagnitude (c, 0, 256), 0.0f) << "channel " << c;
}

TEST (Identity, PresetFolderIsInTheSettingsFolder)
{
    qn::PadsProcessor p;
    EXPECT_EQ (p.show().presetFolder(), qn::settingsFolder().getChildFile ("Vorrel Presets"));
}
} // namespace
