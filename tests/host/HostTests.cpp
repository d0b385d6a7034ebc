#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
struct Format
{
    const char* name;
    bool keepsParameterOrder;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    std::function<juce::String (juce::AudioPluginFormat&)> identifier;
};

juce::String vst3Identifier (juce::AudioPluginFormat&)
{
    return QN_VST3_BUNDLE;
}

juce::String lv2Identifier (juce::AudioPluginFormat& format)
{
    // The LV2 host finds plug-ins by URI once their folder is on its search path.
    const auto bundle = juce::File (QN_LV2_BUNDLE);
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()),
                                                     false, true);
    return found.contains (QN_LV2_URI) ? juce::String (QN_LV2_URI) : juce::String();
}

const Format formats[] = {
    { "VST3", true, [] { return std::make_unique<juce::VST3PluginFormat>(); }, vst3Identifier },
    // JUCE's LV2 host lists parameters in an order of its own; the bundle's Turtle keeps ours.
    { "LV2", false, [] { return std::make_unique<juce::LV2PluginFormat>(); }, lv2Identifier },
};

std::unique_ptr<juce::AudioPluginInstance> load (const Format& f)
{
    auto format = f.make();
    const auto identifier = f.identifier (*format);
    EXPECT_TRUE (identifier.isNotEmpty()) << "plug-in not found";

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, identifier);
    EXPECT_EQ (found.size(), 1);
    if (found.isEmpty())
        return {};

    juce::String error;
    auto instance = format->createInstanceFromDescription (*found[0], 48000.0, 512, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

std::vector<juce::String> expectedParameterNames()
{
    std::vector<juce::String> names;
    for (int i = 1; i <= 16; ++i)
        for (auto suffix : { " Gain", " Keep", " Loop", " No Trigger" })
            names.push_back ("Pad " + juce::String (i) + suffix);
    for (auto name : { "Fade Out", "Main Out", "Speaker", "Delay", "Fine", "Fade All Time", "Main Out Mute",
                       "Speaker Mute", "Automixer Trigger", "Group" })
        names.push_back (name);
    return names;
}

void PrintTo (const Format& f, std::ostream* out)
{
    *out << f.name;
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
    EXPECT_FALSE (plugin->producesMidi());

    auto expected = expectedParameterNames();
    std::vector<juce::String> shown;
    for (auto* p : plugin->getParameters())
        shown.push_back (p->getName (100));

    // The wrapper may add its own bypass switch; nothing else.
    shown.erase (std::remove (shown.begin(), shown.end(), "Bypass"), shown.end());
    if (! GetParam().keepsParameterOrder)
    {
        std::sort (shown.begin(), shown.end());
        std::sort (expected.begin(), expected.end());
    }
    EXPECT_EQ (shown, expected);
    EXPECT_LE (plugin->getParameters().size(), 75);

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

INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, testing::ValuesIn (formats),
                          [] (const auto& test) { return std::string (test.param.name); });
} // namespace
