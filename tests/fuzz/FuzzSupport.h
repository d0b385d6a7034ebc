#pragma once

#include <juce_events/juce_events.h>

#include "engine/Processor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace qn::fuzz
{
// One processor for the whole fuzzing run, with JUCE started before it. Never destroyed:
// the fuzzer ends the process with exit(), and tearing JUCE down from there frees some of
// its singletons twice.
inline PadsProcessor& processor()
{
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto& instance = *new PadsProcessor();
    return instance;
}

// A folder of the run's own under the temporary folder.
inline juce::File folder (const char* name)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    f.createDirectory();
    return f;
}
} // namespace qn::fuzz
