#include "engine/Processor.h"

// The framework's plug-in client calls this once per plug-in instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PadsProcessor();
}
