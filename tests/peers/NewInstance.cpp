// Creates one processor in a fresh process, as a host does on loading the plug-in, and
// reports whether the trigger file could be mapped.
#include <cstdio>
#include <juce_events/juce_events.h>

#include "plugin/player/PadsProcessor.h"

int main()
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const qn::PadsProcessor processor;
    std::printf ("trigger %s\n", processor.triggerSlot().isMapped() ? "mapped" : "inactive");
    return 0;
}
