#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Parameters.h"
#include "engine/control/MidiBindings.h"
#include "engine/control/PadLights.h"
#include "engine/measure/ClickMeasurement.h"
#include "engine/playback/DelayedOutputs.h"
#include "engine/playback/Voices.h"
#include "engine/shared/HostCycleKey.h"
#include "engine/shared/SharedAccess.h"
#include "engine/show/Show.h"
#include "engine/show/ShowCommands.h"
#include "engine/stream/StreamWatch.h"
#include "engine/trigger/TriggerSlot.h"
#include "plugin/common/ProcessorBase.h"
#include "plugin/player/HostPadSettings.h"
#include "plugin/player/MeasureFinish.h"
#include "plugin/player/PlayerOsc.h"
#include "plugin/player/PlayerRemote.h"

namespace qn
{
// The framework's adapter around the show: buses, host parameters, the session state to and
// from the show, and processBlock to the voices. processBlock runs the parts in this order,
// each block: the voices follow the pads' changes, MIDI notes and the commands sent start or
// stop voices, the voices mix, the trigger slot follows whether a triggering pad sounds, the
// mix goes out on Main (delayed) and Speaker, the measurement adds its clicks to Speaker and
// dates them, and last the pads' lights go out as MIDI.
class PadsProcessor : public ProcessorBase
{
public:
    static constexpr int numPads = qn::numPads;
    static constexpr int numParameters = qn::numParameters;

    PadsProcessor();
    explicit PadsProcessor (const qn::SharedAccess& links);
    ~PadsProcessor() override;

    void prepareToPlay (double rate, int maxBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QN_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The pads' contents, presets and files (see Show.h for the threads).
    qn::Show& show() { return theShow; }
    const qn::Show& show() const { return theShow; }
    // Where every input sends what it asks of the pads; any thread.
    qn::ShowCommands& commands() { return showCommands; }

    // How many blocks have been processed; any thread. While it stands still, nothing asked
    // of the pads is carried out (a host that stopped, an audio server gone).
    uint64_t blocksPlayed() const { return blocks.load (std::memory_order_relaxed); }

    // Audio thread, just before processBlock: the host's 32-bit count of the coming block's
    // first frame, where the host keeps one for every client alike (the app's JACK device).
    // The measurement then knows for sure whether a host cycle went by unprocessed.
    void countNextBlock (int64_t hostFrame) noexcept { nextBlockFrame = hostFrame; }

    // Message thread: turns a finished measurement into "delay" and "fine" (for a stable result
    // up to 800 ms, through host gestures) and returns its status text; while no run is
    // finished, returns the last run's text and changes nothing. The processor calls it itself
    // within a tenth of a second of a run's end (see MeasureFinish.h).
    juce::String finishMeasurement();
    // The last finished run's status text, and how many runs have finished, for the window;
    // message thread.
    juce::String measureNote() const { return lastMeasureNote; }
    int measureResults() const { return measureCount; }
    // A run finished longer ago than this (the message thread was held up) is never applied:
    // the operator may have changed the room since, or be in the middle of the show.
    static constexpr uint32_t measureApplyMs = 1000;

    // Whether the window's keys play the pads ("KEYS"), saved with the session: on by default
    // in the app, off in a plug-in, where the host's own shortcuts come first. Message thread.
    bool keysPlayPads() const { return keysOn; }
    void setKeysPlayPads (bool on) { keysOn = on; }

    // The learnt MIDI controls, saved with the session; see MidiBindings.h for the threads.
    qn::MidiBindings& midiBindings() { return bindings; }

    // The OSC server and the remote page for phones, their settings saved with the session
    // and, restored from the host's state thread, applied on the message thread soon after.
    qn::PlayerOsc& osc() { return oscPlayer; }
    const qn::PlayerOsc& osc() const { return oscPlayer; }
    qn::PlayerRemote& remote() { return remotePage; }
    const qn::PlayerRemote& remote() const { return remotePage; }

    // The "Loudness" choice in force: 0 is Off, then loudnessTargets in order.
    int loudnessChoice() const { return parameterValues.voices().loudnessChoice(); }
    bool triggerActive() const { return trigger.isActive(); }
    qn::MeasureState measureState() const { return measurement.state(); }
    int clicksSent() const { return measurement.clicksSent(); }

    juce::AudioProcessorValueTreeState& parameters() { return apvts; }

    // The parts, for inspection.
    const qn::Voices& voices() const { return voiceSet; }
    const qn::ClickMeasurement& measure() const { return measurement; }
    const qn::TriggerSlot& triggerSlot() const { return trigger; }
    const qn::ParameterValues& values() const { return parameterValues; }

private:
    static BusesProperties buses();
    // The timer's look: a finished run is applied, or dropped when it is too old.
    void finishOwnRun();
    qn::StereoOut busChannels (juce::AudioBuffer<float>& buffer, int bus) noexcept QN_NONBLOCKING;
    qn::StereoOut speakerChannels (juce::AudioBuffer<float>& buffer) noexcept QN_NONBLOCKING;

    juce::AudioProcessorValueTreeState apvts;
    qn::UnhostedPads unhostedPads;
    const qn::ParameterValues parameterValues;
    qn::HostPadSettings padSettings { apvts, parameterValues, unhostedPads };
    qn::Voices voiceSet;
    qn::StreamWatch streamWatch { voiceSet };
    qn::Show theShow { padSettings, voiceSet, streamWatch };
    qn::DelayedOutputs outputs;
    qn::ClickMeasurement measurement;
    qn::ShowCommands showCommands { voiceSet, measurement, padSettings, theShow.pages() };
    int64_t nextBlockFrame = -1;
    qn::HostCycleKeys cycleKeys;
    std::atomic<uint64_t> blocks { 0 };
    qn::TriggerSlot trigger;
    const bool keysByDefault = wrapperType == wrapperType_Standalone;
    bool keysOn = keysByDefault;
    qn::MidiBindings bindings;
    qn::PadLights lights;
    qn::PlayerOsc oscPlayer { *this };
    qn::PlayerRemote remotePage { *this };
    // Tells a session restored on the host's thread whether the processor is still there.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>> (true);
    juce::String lastMeasureNote;
    int measureCount = 0;
    qn::MeasureFinish measureFinish { [this] { finishOwnRun(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsProcessor)
};
} // namespace qn
