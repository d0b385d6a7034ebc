// A preset file with any bytes in it, as another user or a broken disk may leave one.
#include <juce_events/juce_events.h>

#include "engine/Processor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never destroyed: the fuzzer ends the process with exit(), and tearing JUCE down from
    // there frees some of its singletons twice.
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = *new PadsProcessor();
    static const auto folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qn-fuzz-presets");
        f.createDirectory();
        processor.presetDir = f;
        return f;
    }();
    processor.presetFile ("Fuzzed").replaceWithData (data, size);
    processor.loadPreset ("Fuzzed");
    return 0;
}
