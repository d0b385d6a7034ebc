#pragma once

#include <juce_events/juce_events.h>

#include "plugin/player/PadsProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace qn::fuzz
{
// One processor for the whole fuzzing run, with JUCE started before it. Never destroyed:
// the fuzzer ends the process with exit(), and tearing JUCE down from there frees some of
// its singletons twice.
inline qn::PadsProcessor& processor()
{
    [[maybe_unused]] static const auto* juce = new juce::ScopedJuceInitialiser_GUI();
    static auto& instance = *new qn::PadsProcessor();
    return instance;
}

// A folder of the run's own under the temporary folder.
inline juce::File folder (const char* name)
{
    auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    f.createDirectory();
    return f;
}
// Loads the file on pad 1; what loads must also be measured and play: a few blocks with the
// pad looping, at a loudness target.
inline void loadAndPlay (qn::PadsProcessor& processor, const juce::File& file)
{
    if (processor.show().loadPad (0, file))
    {
        processor.show().waitForMeasurements();
        static bool prepared = false;
        if (! prepared)
        {
            processor.prepareToPlay (48000.0, 256);
            processor.parameters().getParameter (qn::ids::loop (0))->setValueNotifyingHost (1.0f);
            processor.parameters().getParameter (qn::ids::loudness)->setValueNotifyingHost (1.0f);
            prepared = true;
        }
        juce::AudioBuffer<float> buffer (4, 256);
        juce::MidiBuffer midi;
        processor.commands().send (qn::ShowCommand::fire (0));
        for (int block = 0; block < 4; ++block)
            processor.processBlock (buffer, midi);
    }
    processor.show().clearPad (0);
    file.deleteFile();
}
} // namespace qn::fuzz
