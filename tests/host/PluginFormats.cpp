#include "PluginFormats.h"

#include <gtest/gtest.h>

namespace qn::test
{
namespace
{

juce::String vst3Identifier (juce::AudioPluginFormat&, const Built& which)
{
    return which.vst3Bundle;
}

#if JUCE_PLUGINHOST_LV2
juce::String lv2Identifier (juce::AudioPluginFormat& format, const Built& which)
{
    // The LV2 host finds plug-ins by URI once their folder is on its search path.
    const auto bundle = juce::File (which.lv2Bundle);
    const auto found = format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()),
                                                     false, true);
    return found.contains (which.lv2Uri) ? juce::String (which.lv2Uri) : juce::String();
}
#endif

// What JUCE's VST3 host hands a plug-in: our blob base64-encoded as the IComponent state.
juce::MemoryBlock vst3State (juce::AudioPluginInstance&, const juce::MemoryBlock& blob)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (state, result);
    return result;
}

#if JUCE_PLUGINHOST_LV2
// JUCE's LV2 host keeps a lilv state in Turtle, with our blob in JUCE's own base64 form as
// the plug-in's "StateString". Takes the plug-in's own and puts our blob in its place.
juce::MemoryBlock lv2State (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& blob)
{
    juce::MemoryBlock current;
    plugin.getStateInformation (current);
    const auto text = current.toString();
    const auto key = juce::String (QN_LV2_URI) + ":StateString> \"";
    const auto start = text.indexOf (key);
    const auto end = start < 0 ? -1 : text.indexOfChar (start + key.length(), '"');
    if (end < 0)
        return {};
    const auto replaced = text.substring (0, start + key.length()) + blob.toBase64Encoding() + text.substring (end);
    return { replaced.toRawUTF8(), replaced.getNumBytesAsUTF8() };
}
#endif
} // namespace

const Built& player()
{
    static const Built built { QN_VST3_BUNDLE, QN_LV2_BUNDLE, QN_LV2_URI };
    return built;
}

const Built& link()
{
    static const Built built { QN_LINK_VST3_BUNDLE, QN_LINK_LV2_BUNDLE, QN_LINK_LV2_URI };
    return built;
}

const Format& vst3Format()
{
    static const Format format { "VST3", true, [] { return std::make_unique<juce::VST3PluginFormat>(); },
                                 vst3Identifier, vst3State };
    return format;
}

#if JUCE_PLUGINHOST_LV2
// JUCE's LV2 host lists parameters in an order of its own; the bundle's Turtle keeps ours.
const Format& lv2Format()
{
    static const Format format { "LV2", false, [] { return std::make_unique<juce::LV2PluginFormat>(); },
                                 lv2Identifier, lv2State };
    return format;
}
#endif

std::vector<Format> hostedFormats()
{
   #if JUCE_PLUGINHOST_LV2
    return { vst3Format(), lv2Format() };
   #else
    return { vst3Format() };
   #endif
}

std::unique_ptr<juce::AudioPluginInstance> load (const Format& f, const Built& which)
{
    auto format = f.make();
    const auto identifier = f.identifier (*format, which);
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
} // namespace qn::test
