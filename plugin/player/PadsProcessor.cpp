#include "plugin/player/PadsProcessor.h"

#include "engine/playback/PadNotes.h"
#include "engine/shared/SharedFiles.h"

#include <cmath>

namespace qn
{
PadsProcessor::BusesProperties PadsProcessor::buses()
{
    // The order sets the bus numbers used below: Main is 0 and Speaker is 1.
    return BusesProperties()
        .withOutput ("Main", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Speaker", juce::AudioChannelSet::stereo(), true);
}

PadsProcessor::PadsProcessor() : PadsProcessor (qn::SharedAccess::shared()) {}

PadsProcessor::PadsProcessor (const qn::SharedAccess& links)
    : ProcessorBase (buses(), { "QN Vorrel", 1.0, true, true }),
      apvts (*this, nullptr, "QNPads", qn::parameterLayout()),
      parameterValues (apvts, unhostedPads),
      measurement (links.measure, links.cycles, links.clock != nullptr ? links.clock : qn::steadyClockNanos),
      trigger (links.trigger)
{
    streamWatch.onFault = [this] (int pad, qn::StreamSlot::Fault fault) { theShow.followStreamFault (pad, fault); };
}

PadsProcessor::~PadsProcessor()
{
    streamWatch.onFault = nullptr;
    open->store (false);
    // No thread left reading, no port left bound, before the parts it drives go.
    oscPlayer.stop();
    remotePage.setSettings ({});
}

bool PadsProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // An input bus is accepted only when it is disabled, as the player takes no audio in.
    if (! layouts.inputBuses.isEmpty() && ! layouts.inputBuses.getReference (0).isDisabled())
        return false;

    if (layouts.outputBuses.isEmpty() || layouts.outputBuses.getReference (0) != juce::AudioChannelSet::stereo())
        return false;

    // Speaker may be missing or disabled, but not mono: stereo with a disabled second bus passes,
    // stereo with a mono one does not.
    if (layouts.outputBuses.size() > 1)
    {
        const auto& speaker = layouts.outputBuses.getReference (1);
        if (! speaker.isDisabled() && speaker != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void PadsProcessor::prepareToPlay (double rate, int maxBlock)
{
    // Files load at the host's rate from now on; those loaded before are converted.
    theShow.prepare (rate);
    voiceSet.prepare (rate, maxBlock);
    streamWatch.prepare (rate);
    outputs.prepare (rate, parameterValues.mainDb(), parameterValues.speakerDb());
    measurement.prepare (rate);
    lights.reset();
}

void PadsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QN_NONBLOCKING
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numFrames = buffer.getNumSamples();
    buffer.clear();
    blocks.store (blocks.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    if (outputs.isPrepared())
    {
        const auto& controls = parameterValues.voices();
        const auto speaker = speakerChannels (buffer);
        // A render offline is no show, however long it runs faster than real time: it holds
        // no automixer slot and starts no measurement (its blocks keep no clock).
        const auto offline = isNonRealtime();

        voiceSet.followPads (theShow.pads());
        if (qn::playFromMidi (midi, bindings, voiceSet, theShow.pages()))
            measurement.request();
        voiceSet.takeRequests (theShow.pads(), controls);
        if (offline)
        {
            QN_REALTIME_EXCEPTION;
            voiceSet.waitForDisk (numFrames, controls);
        }
        const auto triggering = voiceSet.mix (numFrames, controls);
        trigger.update (triggering && parameterValues.duck() && ! offline, parameterValues.group());
        outputs.write (voiceSet.mixLeft(), voiceSet.mixRight(), busChannels (buffer, 0), speaker, numFrames,
                       parameterValues.outputs());
        if (offline)
            measurement.dropRequest();
        else
            measurement.process (speaker, numFrames, parameterValues.delayMs(), parameterValues.speakerDb(),
                                 nextBlockFrame, cycleKeys.next (getPlayHead(), numFrames));
    }
    nextBlockFrame = -1;

    // The notes that came in are spent; what goes out is the pads' lights.
    midi.clear();
    if (outputs.isPrepared())
        lights.send (theShow.pads(), voiceSet, bindings, theShow.pages().firstPad(), midi);
}

void PadsProcessor::finishOwnRun()
{
    if (measurement.state() != qn::MeasureState::finished)
        return;
    if (measurement.msSinceFinished() > measureApplyMs)
    {
        measurement.finish();
        lastMeasureNote = "Too late to apply: measure again";
        ++measureCount;
        return;
    }
    finishMeasurement();
}

juce::String PadsProcessor::finishMeasurement()
{
    if (measurement.state() != qn::MeasureState::finished)
        return lastMeasureNote;
    const auto result = measurement.finish();

    if (result.kind == qn::MeasureResult::Kind::stable)
    {
        const auto delay = std::round (result.value);
        const std::pair<const char*, double> values[] = { { ids::delay, delay }, { ids::fine, result.value - delay } };
        for (const auto& [id, value] : values)
        {
            auto& parameter = *apvts.getParameter (id);
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) value));
            parameter.endChangeGesture();
        }
    }
    lastMeasureNote = result.text();
    ++measureCount;
    return lastMeasureNote;
}

qn::StereoOut PadsProcessor::busChannels (juce::AudioBuffer<float>& buffer, int bus) noexcept QN_NONBLOCKING
{
    qn::StereoOut out;
    const auto count = getChannelCountOfBus (false, bus);
    // Bus channels lie one after another in the block's buffer: with a stereo Main, Speaker's left
    // is channel 2 and its right channel 3.
    const auto first = getChannelIndexInProcessBlockBuffer (false, bus, 0);
    if (count >= 1 && first < buffer.getNumChannels())
        out.left = buffer.getWritePointer (first);
    // A mono bus sets only `left`, and a channel the buffer lacks leaves its pointer at the
    // default.
    if (count >= 2 && first + 1 < buffer.getNumChannels())
        out.right = buffer.getWritePointer (first + 1);
    return out;
}

// Present only when the host gives the processor its second bus with channels.
qn::StereoOut PadsProcessor::speakerChannels (juce::AudioBuffer<float>& buffer) noexcept QN_NONBLOCKING
{
    if (getBusCount (false) < 2 || getChannelCountOfBus (false, 1) < 1)
        return {};
    return busChannels (buffer, 1);
}
} // namespace qn
