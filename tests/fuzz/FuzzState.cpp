// A host hands the plug-in any bytes as its state; whatever they are, the processor must
// come through, and save a state again afterwards.
#include <juce_events/juce_events.h>

#include "engine/Processor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: the fuzzer ends the process with exit(), and tearing JUCE down from
    // there frees some of its singletons twice.
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new PadsProcessor();
    processor.setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
