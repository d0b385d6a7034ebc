// A preset file with any bytes in it, as another user or a broken disk may leave one.
#include <juce_events/juce_events.h>

#include "engine/Processor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const juce::ScopedJuceInitialiser_GUI juce;
    static PadsProcessor processor;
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
