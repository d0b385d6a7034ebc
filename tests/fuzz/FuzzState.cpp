// A host hands the plug-in any bytes as its state; whatever they are, the processor must
// come through, and save a state again afterwards.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = qn::fuzz::processor();
    processor.setStateInformation (data, (int) size);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
