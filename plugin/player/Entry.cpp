#include "plugin/player/PadsProcessor.h"
#include "plugin/standalone/AppProcessor.h"

// The framework's plug-in client calls this once per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The app's player keeps one bus only: the app plays both pairs as one of four channels.
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        return new qn::AppProcessor();
    return new qn::PadsProcessor();
}
