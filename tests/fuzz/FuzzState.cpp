// A host hands the plug-in any bytes as its state; whatever they are, the processor must
// come through, and save a state again afterwards.
#include <juce_events/juce_events.h>

#include "engine/Processor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::ScopedJuceInitialiser_GUI juce;
    static PadsProcessor processor;
    processor.setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
