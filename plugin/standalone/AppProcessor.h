#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The processor the app plays: the plug-in with its two stereo outputs as one bus of four
// channels (Main L, Main R, Speaker L, Speaker R), or of two (Main only) on a two-channel
// device. The framework's standalone player keeps only a processor's first bus, so the
// plug-in itself would lose its Speaker pair there. Everything else goes to the plug-in.
// Threads as for any processor.
class AppProcessor : public juce::AudioProcessor
{
public:
    AppProcessor();

    PadsProcessor& plugin() { return *inner; }
    // The names of the four channels, from the plug-in's outputs and their sides.
    juce::StringArray channelNames() const;
    // How many blocks the device has asked for; any thread.
    uint64_t blocksPlayed() const { return inner->blocksPlayed(); }

    const juce::String getName() const override { return inner->getName(); }
    void prepareToPlay (double rate, int maxBlock) override;
    void releaseResources() override { inner->releaseResources(); }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return inner->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return inner->getNumPrograms(); }
    int getCurrentProgram() override { return inner->getCurrentProgram(); }
    void setCurrentProgram (int index) override { inner->setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return inner->getProgramName (index); }
    void changeProgramName (int index, const juce::String& name) override { inner->changeProgramName (index, name); }
    void getStateInformation (juce::MemoryBlock& destData) override { inner->getStateInformation (destData); }
    void setStateInformation (const void* data, int size) override { inner->setStateInformation (data, size); }
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

private:
    static constexpr int roomForLights = 4096;

    std::unique_ptr<PadsProcessor> inner;
    // Sized on the message thread; traded into the framework's player at the first block.
    juce::MidiBuffer roomy;
    bool tradedBuffer = false;
};
} // namespace qn
