#include "plugin/link/LinkProcessor.h"

// The framework's plug-in client calls this once per instance of the microphone-side plug-in.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qn::LinkProcessor();
}
