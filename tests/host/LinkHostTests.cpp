// The built Link plug-in in JUCE's VST3 and LV2 hosts: what it shows a host, and that audio
// passes through it bit for bit while no run is measured and nothing is ducked.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginFormats.h"

namespace
{
using namespace qn::test;

// The parameter is the format alone; each load must also name link(), as the default is the
// player.
class BuiltLink : public testing::TestWithParam<Format>
{
};

TEST_P (BuiltLink, ShowsItselfAndPassesAudioUntouchedWhileIdle)
{
    auto plugin = load (GetParam(), link());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "QN Vorrel Link");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    // Sorting lets one alphabetical list serve both formats, whatever order their hosts use.
    juce::StringArray names;
    for (auto* p : plugin->getParameters())
        if (p->getName (100) != "Bypass")
            names.add (p->getName (100));
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "Attack", "Depth", "Duck", "Group", "Release" }));

    plugin->prepareToPlay (48000.0, 512);
    // A fixed seed gives the same noise on every run, so a failing block can be reproduced.
    juce::Random random (3);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        // Maps 0 to 1 onto -1 to 1: 0.25 becomes -0.5.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 512; ++k)
                buffer.setSample (c, k, random.nextFloat() * 2.0f - 1.0f);
        // processBlock overwrites its buffer, so the input is copied first to have something to
        // compare with.
        juce::AudioBuffer<float> input (buffer);
        plugin->processBlock (buffer, midi);
        // Compared exactly, without tolerance: even a gain a hair away from 1 would fail.
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 512; ++k)
                ASSERT_EQ (buffer.getSample (c, k), input.getSample (c, k)) << "block " << block << ", channel " << c;
    }
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, BuiltLink, testing::ValuesIn (hostedFormats()),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace
