#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

#include "../FrequencyContent.h"
#include "../StateBlob.h"
#include "PluginFormats.h"

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace qn::test;

// Sixteen pads of four parameters and eleven shared ones make 75 names. Their order matters for a
// format that keeps it, so a new parameter must be entered here at its place in the plug-in's own
// list.
std::vector<juce::String> expectedParameterNames()
{
    std::vector<juce::String> names;
    for (int i = 1; i <= 16; ++i)
        for (auto suffix : { " Gain", " Keep", " Loop", " No Trigger" })
            names.push_back ("Pad " + juce::String (i) + suffix);
    for (auto name : { "Fade Out", "Main Out", "Speaker", "Delay", "Fine", "Fade All Time", "Main Out Mute",
                       "Speaker Mute", "Automixer Trigger", "Group", "Loudness" })
        names.push_back (name);
    return names;
}

class BuiltPlugin : public testing::TestWithParam<Format>
{
};

TEST_P (BuiltPlugin, ShowsItsIdentityParametersAndBuses)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "QN Vorrel");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());

    auto expected = expectedParameterNames();
    std::vector<juce::String> shown;
    for (auto* p : plugin->getParameters())
        shown.push_back (p->getName (100));

    // The wrapper may add its own bypass switch; nothing else.
    shown.erase (std::remove (shown.begin(), shown.end(), "Bypass"), shown.end());
    // Where the host lists parameters in its own order, both lists are sorted, so the names and
    // their number are still checked but not their sequence.
    if (! GetParam().keepsParameterOrder)
    {
        std::sort (shown.begin(), shown.end());
        std::sort (expected.begin(), expected.end());
    }
    EXPECT_EQ (shown, expected);
    // That is our 75 and at most one "Bypass". The erase above drops every entry of that name, so
    // a second one would show only here.
    EXPECT_LE (plugin->getParameters().size(), 76);

    EXPECT_EQ (plugin->getBusCount (true), 0);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    ASSERT_EQ (plugin->getBusCount (false), 2);
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Main");
    EXPECT_EQ (plugin->getBus (false, 1)->getName(), "Speaker");
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 1), 2);
}

TEST_P (BuiltPlugin, ProcessesBlocksOfSilence)
{
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 512);
    // Two stereo output buses lie one after the other: channels 0 and 1 are Main, 2 and 3 are
    // Speaker.
    ASSERT_EQ (buffer.getNumChannels(), 4);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        buffer.clear();
        plugin->processBlock (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            ASSERT_EQ (buffer.getMagnitude (c, 0, 512), 0.0f) << "block " << block << " channel " << c;
    }
    plugin->releaseResources();
}

struct Render
{
    std::vector<float> mainLeft, speakerLeft;
    // The velocities the plug-in sent on note 36, pad 1's light (0 for a note-off).
    std::vector<int> padOneLights;
};

// Note 36 at the start, then enough blocks of 512 frames for `frames` frames.
Render playPadOne (juce::AudioPluginInstance& plugin, int frames)
{
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (plugin.getTotalNumOutputChannels(), 512);
    Render render;
    // Whole blocks are rendered, so the count rounds up: 8192 frames take 16 blocks, and 1000
    // would take 2 and return 1024 frames.
    for (int done = 0; done < frames; done += 512)
    {
        // A new buffer for each block, because processBlock leaves the plug-in's output in it, and
        // reusing it would feed those events back as input.
        juce::MidiBuffer midi;
        if (done == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        // After processBlock the buffer holds what the plug-in sent. Status 0x9n gives the
        // velocity, and any other three-byte message on note 36 counts as 0.
        for (const auto event : midi)
            if (event.numBytes == 3 && event.data[1] == 36)
                render.padOneLights.push_back ((event.data[0] & 0xf0) == 0x90 ? event.data[2] : 0);
        render.mainLeft.insert (render.mainLeft.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        render.speakerLeft.insert (render.speakerLeft.end(), buffer.getReadPointer (2), buffer.getReadPointer (2) + 512);
    }
    plugin.releaseResources();
    return render;
}

// A 32-bit float stereo WAV, written by hand so that this host program needs no codecs of its own.
juce::File writeFloatWav (const juce::File& file, int rate, int frames, const std::function<float (int)>& value)
{
    juce::MemoryOutputStream out;
    const auto dataBytes = frames * 2 * 4;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3);  // IEEE float
    out.writeShort (2);
    out.writeInt (rate);
    out.writeInt (rate * 8);
    out.writeShort (8);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c)
            out.writeFloat (value (k));
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// A ramp, so that every frame tells where it came from.
juce::File writeRamp (const juce::File& file)
{
    return writeFloatWav (file, 48000, 4800, [] (int k) { return (float) (k + 1) / 8192.0f; });
}

void expectPadOneWithMainLate (const Render& r, int lateBy)
{
    // Guards the indexing below: with a delay of 960, the last Main frame read is 4799 + 960 =
    // 5759, so 5760 frames are needed.
    ASSERT_GE (r.speakerLeft.size(), (size_t) (lateBy + 4800));
    for (int k : { 0, 1, 100, 4799 })
    {
        EXPECT_FLOAT_EQ (r.speakerLeft[(size_t) k], (float) (k + 1) / 8192.0f) << "Speaker frame " << k;
        EXPECT_FLOAT_EQ (r.mainLeft[(size_t) (k + lateBy)], (float) (k + 1) / 8192.0f) << "Main frame " << k + lateBy;
    }
    for (int k = 0; k < lateBy; ++k)
        ASSERT_EQ (r.mainLeft[(size_t) k], 0.0f) << "Main before its delay, frame " << k;
}

TEST_P (BuiltPlugin, RestoresAStateAndPlaysItsPadThroughBothOutputs)
{
    // createTempFile only picks an unused name, so the folder still has to be made.
    const auto folder = juce::File::createTempFile ("qn-host");
    folder.createDirectory();
    const auto ramp = writeRamp (folder.getChildFile ("ramp.wav"));

    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto blob = qn::test::stateBlob ("<QNPads file1=\"" + ramp.getFullPathName() + "\">"
                                           "<PARAM id=\"delay\" value=\"20.0\"/></QNPads>");
    // An LV2 state without the expected key comes back empty, which the next check catches before
    // anything is restored.
    const auto state = GetParam().hostState (*plugin, blob);
    ASSERT_GT (state.getSize(), 0u);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    // 20 ms at 48 kHz: Main is 960 frames behind Speaker.
    const auto render = playPadOne (*plugin, 8192);
    // No messages are dispatched between restoring and playing, so the pad has to sound from the
    // first frame without help from the message loop.
    expectPadOneWithMainLate (render, 960);
    // Its light on a controller: playing in the first block, loaded once the ramp has ended.
    EXPECT_EQ (render.padOneLights, (std::vector<int> { 127, 1 }));

    // The hosted plug-in's own saved state brings a fresh instance to the same place.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    auto fresh = load (GetParam());
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    expectPadOneWithMainLate (playPadOne (*fresh, 8192), 960);
    folder.deleteRecursively();
}

// A 44.1 kHz file in a 48 kHz host: its 18 kHz tone comes out alone, every image and alias more
// than 100 dB down, whether the session was restored after the host prepared (the file is
// converted as it loads) or before (it plays at once, and is converted in the background).
TEST_P (BuiltPlugin, PlaysAFileAtAnotherRateAsItsToneAlone)
{
    const auto folder = juce::File::createTempFile ("qn-host");
    folder.createDirectory();
    constexpr double pi = 3.14159265358979323846;
    // 1.8 s, so that each render of 2 s below starts the pad afresh.
    const auto tone = writeFloatWav (folder.getChildFile ("tone.wav"), 44100, 79380, [] (int k)
                                     { return (float) (0.5 * std::sin (2.0 * pi * 18000.0 * k / 44100.0)); });
    for (const bool preparedFirst : { true, false })
    {
        SCOPED_TRACE (preparedFirst ? "restored after the host prepared" : "restored before");
        auto plugin = load (GetParam());
        ASSERT_NE (plugin, nullptr);
        const auto state = GetParam().hostState (*plugin, qn::test::stateBlob ("<QNPads file1=\"" + tone.getFullPathName() + "\"/>"));
        if (preparedFirst)
            plugin->prepareToPlay (48000.0, 512);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        if (! preparedFirst)
            plugin->prepareToPlay (48000.0, 512);

        // Pad 1 from its start, as often as it takes the conversion to land (once when it
        // landed before the first block), 30 s at most.
        constexpr size_t fftFrames = 1 << 16;
        const auto toneBin = (size_t) std::llround (18000.0 * (double) fftFrames / 48000.0);
        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 512);
        qn::test::OtherComponents others { 0.0, 0 };
        int renders = 0;
        const auto giveUp = juce::Time::getMillisecondCounter() + 30'000;
        while (others.belowTone > -100.0 && juce::Time::getMillisecondCounter() < giveUp)
        {
            ++renders;
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            std::vector<float> speaker;
            for (int done = 0; done < 96000; done += 512)
            {
                juce::MidiBuffer midi;
                if (done == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
                buffer.clear();
                plugin->processBlock (buffer, midi);
                speaker.insert (speaker.end(), buffer.getReadPointer (2), buffer.getReadPointer (2) + 512);
            }
            // A quarter of a second in, far from the file's ends.
            others = qn::test::strongestBesides (qn::test::magnitudesDb (speaker.data() + 12000, fftFrames), toneBin);
        }
        EXPECT_LT (others.belowTone, -100.0) << "strongest other component at "
                                             << (double) others.bin * 48000.0 / (double) fftFrames << " Hz";
        if (preparedFirst)
        {
            EXPECT_EQ (renders, 1) << "converted as it loaded";
        }
        plugin->releaseResources();
    }
    folder.deleteRecursively();
}

TEST_P (BuiltPlugin, FindsAMovedFileBesideTheSessionsOthersByItsPrint)
{
    const auto folder = juce::File::createTempFile ("qn-host");
    const auto before = folder.getChildFile ("before/ramp.wav");
    const auto other = folder.getChildFile ("show/other.wav");
    before.getParentDirectory().createDirectory();
    other.getParentDirectory().createDirectory();
    writeRamp (before);
    writeRamp (other);

    // The plug-in's own saved state keeps each file's print beside its path.
    auto plugin = load (GetParam());
    ASSERT_NE (plugin, nullptr);
    const auto blob = qn::test::stateBlob ("<QNPads file1=\"" + before.getFullPathName() + "\" file2=\"" + other.getFullPathName()
                                           + "\"/>");
    const auto state = GetParam().hostState (*plugin, blob);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock saved;
    // Saved while the file is still at its old path, so the state names a place that is empty
    // after the move.
    plugin->getStateInformation (saved);

    // The ramp joins the show's folder; a fresh instance finds it there, in the background.
    ASSERT_TRUE (before.moveFileTo (folder.getChildFile ("show/ramp.wav")));
    auto fresh = load (GetParam());
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto giveUp = juce::Time::getMillisecondCounter() + 10'000;
    Render render;
    // Speaker is tested because it carries no delay. Frame 100 stays at zero until the file is
    // found, and the empty check covers the first pass.
    while (render.speakerLeft.empty() || render.speakerLeft[100] == 0.0f)
    {
        ASSERT_LT (juce::Time::getMillisecondCounter(), giveUp) << "the moved file never arrived";
        // Nothing else runs the message loop here, so it is drained by hand before each new try at
        // playing.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
        render = playPadOne (*fresh, 1024);
    }
    EXPECT_FLOAT_EQ (render.speakerLeft[100], 101.0f / 8192.0f);
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, testing::ValuesIn (hostedFormats()),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace
