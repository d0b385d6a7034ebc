#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "engine/ducker/Ducker.h"
#include "engine/listener/Listener.h"
#include "engine/shared/HostCycleKey.h"
#include "engine/shared/SharedAccess.h"
#include "plugin/common/ProcessorBase.h"

namespace qn
{
// The microphone-side plug-in: audio in = out, stereo or mono, no latency. It listens for the
// players' measurement clicks and writes what it heard into the shared measure table, and it
// ducks its channel while a player holds the chosen automixer slot.
class LinkProcessor : public ProcessorBase
{
public:
    LinkProcessor();
    explicit LinkProcessor (const qn::SharedAccess& links);
    ~LinkProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    void prepareToPlay (double rate, int maxBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QN_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState& parameters() { return apvts; }

    // What the window shows; any thread.
    const qn::Listener& listener() const { return listening; }
    const qn::Ducker& ducker() const { return ducking; }
    // The input's peak level since the window last asked, in dB; message thread.
    float takeInputPeakDb();

private:
    juce::AudioProcessorValueTreeState apvts;
    qn::Listener listening;
    qn::HostCycleKeys cycleKeys;
    qn::Ducker ducking;
    qn::TriggerFile* const trigger;
    juce::AudioBuffer<float> mono;
    std::atomic<float> inputPeak { 0.0f };

    std::atomic<float>* duckOn;
    std::atomic<float>* group;
    std::atomic<float>* depth;
    std::atomic<float>* attack;
    std::atomic<float>* release;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkProcessor)
};
} // namespace qn
