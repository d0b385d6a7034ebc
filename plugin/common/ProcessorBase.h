#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qn
{
// What both plug-ins answer alike: their name, one program named after them, a window, their
// MIDI in and out, and nothing to release. Any thread, as the framework calls them.
class ProcessorBase : public juce::AudioProcessor
{
public:
    struct Traits
    {
        const char* name;
        double tailSeconds;
        bool acceptsMidi;
        bool producesMidi;
    };

    ProcessorBase (const BusesProperties& buses, Traits t) : juce::AudioProcessor (buses), traits (t) {}

    const juce::String getName() const override { return traits.name; }
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return traits.tailSeconds; }
    bool acceptsMidi() const override { return traits.acceptsMidi; }
    bool producesMidi() const override { return traits.producesMidi; }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by this name; an empty one shows as a nameless preset.
    const juce::String getProgramName (int) override { return getName(); }
    void changeProgramName (int, const juce::String&) override {}

private:
    const Traits traits;
};
} // namespace qn
