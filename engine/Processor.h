#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/Realtime.h"
#include "engine/SampleReleasePool.h"
#include "engine/SharedLayouts.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Builds a per-pad parameter or state key: pid("gain", 0) is "gain1".
juce::String pid (const char* prefix, int index);

class PadsProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numPads = 16;
    static constexpr int numParameters = numPads * 4 + 10;

    struct Sample
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
    };

    struct Voice
    {
        std::shared_ptr<Sample> sample;
        double pos = 0.0;
        float level = 0.0f;
        float gain = 1.0f;
        float fadeStep = 0.0f;
        bool playing = false;
        bool fading = false;
        bool fadeAll = false;
    };

    PadsProcessor();
    ~PadsProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double rate, int maxBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QN_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // Pad contents; message thread (or the host's state thread), never the audio thread.
    bool loadPad (int pad, const juce::File& file);
    void clearPad (int pad);
    void markPadMissing (int pad, const juce::String& path);
    void swapPads (int a, int b);

    // Presets of the pad set, shared by every instance; message thread.
    enum class PresetSave { saved, emptyName, nothingLegal, failed };
    juce::StringArray presetNames() const;
    juce::File presetFile (const juce::String& name) const;
    // Saves the pads under the typed name (trimmed). An empty name and a name of nothing but
    // characters a file name cannot hold save nothing, and say which it was.
    PresetSave savePreset (const juce::String& typedName);
    // Loads the named preset; false, with nothing changed, when it cannot be read.
    bool loadPreset (const juce::String& name);
    // Deletes the named preset when it is one of presetNames(); true when it was deleted.
    bool deletePreset (const juce::String& typedName);

    // Any thread: asks the audio thread to start or stop the pad at its next block.
    void triggerPad (int pad);

    juce::File presetDir;
    juce::String presetName;

    std::array<std::atomic<bool>, numPads> padPlaying {};
    std::array<std::atomic<float>, numPads> padProgress {};

    double clockOrigin = 1e300;
    int64_t samplePos = 0;
    int64_t blockStart = 0;
    qn::MeasureTable* measure = nullptr;
    std::vector<float> clickWave;
    std::atomic<bool> measureRequest { false };
    std::atomic<int> measureState { 0 };
    std::atomic<int> clicksSent { 0 };
    std::array<std::atomic<int64_t>, 5> clickTimes {};
    int32_t measureId = 0;
    int32_t clickIndex = 0;
    int32_t clickPos = -1;
    int32_t clickCountdown = 0;
    std::atomic<bool> triggerActive { false };

    juce::AudioProcessorValueTreeState apvts;
    juce::AudioFormatManager formats;

    std::array<juce::String, numPads> padName;
    std::array<juce::String, numPads> padPath;
    std::array<bool, numPads> padMissing {};
    std::array<double, numPads> padSeconds {};
    std::array<std::shared_ptr<Sample>, numPads> padSample;
    juce::SpinLock padLock;

    std::array<std::atomic<int32_t>, numPads> triggerCount {};
    std::array<std::pair<int32_t, int32_t>, 8> swapQueue {};
    int32_t swapCount = 0;
    std::atomic<bool> stopAllRequest { false };
    std::atomic<bool> fadeAllRequest { false };
    std::array<std::atomic<bool>, numPads> padChanged {};

    std::atomic<float>* fadeAllParam = nullptr;
    std::array<Voice, numPads> voices;
    std::array<std::atomic<float>*, numPads> gainParam {};
    std::array<std::atomic<float>*, numPads> keepParam {};
    std::array<std::atomic<float>*, numPads> loopParam {};
    std::array<std::atomic<float>*, numPads> notrigParam {};
    std::atomic<float>* outMuteParam = nullptr;
    std::atomic<float>* spkMuteParam = nullptr;
    std::atomic<float>* fadeParam = nullptr;
    std::atomic<float>* outParam = nullptr;
    std::atomic<float>* spkParam = nullptr;
    std::atomic<float>* delayParam = nullptr;
    std::atomic<float>* fineParam = nullptr;
    std::atomic<float>* duckParam = nullptr;
    std::atomic<float>* groupParam = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mainGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> spkGain { 0.0f };
    juce::AudioBuffer<float> mix;
    std::vector<float> delayLeft;
    std::vector<float> delayRight;
    int32_t delayWrite = 0;
    int32_t delayLength = 1;

    qn::TriggerFile* trigger = nullptr;
    int32_t triggerSlot = -1;
    bool triggerHeld = false;
    double sampleRate = 48000.0;

    // Holds every published sample so that only the message thread ever frees one.
    qn::SampleReleasePool releasePool;

    // The monotonic clock that timestamps the clicks; a test may give the engine its own.
    int64_t (*clockNanos)() noexcept;

private:
    static BusesProperties buses();
    void cacheParameterPointers();
    bool loadPadFromPath (int pad, const juce::String& path);
    void setPadParameters (int pad, float gain, bool keep, bool loop, bool notrig);

    // audio thread
    void syncVoicesWithPads() noexcept QN_NONBLOCKING;
    void takeMidi (juce::MidiBuffer& midi) noexcept QN_NONBLOCKING;
    void takeRequests() noexcept QN_NONBLOCKING;
    void startVoice (int pad) noexcept QN_NONBLOCKING;
    bool mixVoices (int numFrames) noexcept QN_NONBLOCKING;
    void updateTrigger (bool anyTrigger) noexcept QN_NONBLOCKING;
    void writeOutputs (juce::AudioBuffer<float>& buffer, int numFrames) noexcept QN_NONBLOCKING;
    void prepareMeasurement();
    void runMeasurement (juce::AudioBuffer<float>& buffer, int numFrames) noexcept QN_NONBLOCKING;
    void startMeasureRun() noexcept QN_NONBLOCKING;

    struct StereoOut
    {
        float* left = nullptr;
        float* right = nullptr;
    };
    StereoOut busChannels (juce::AudioBuffer<float>& buffer, int bus) noexcept QN_NONBLOCKING;
    StereoOut speakerChannels (juce::AudioBuffer<float>& buffer) noexcept QN_NONBLOCKING;
    void writeAtFixedGains (StereoOut main, StereoOut speaker, const float* mixLeft, const float* mixRight,
                            int numFrames, int32_t delayFrames) noexcept QN_NONBLOCKING;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsProcessor)
};
