#include "plugin/link/LinkProcessor.h"

#include "engine/Levels.h"
#include "engine/ParameterIds.h"
#include "engine/shared/Protocol.h"
#include "engine/shared/SharedFiles.h"
#include "engine/state/SessionBlob.h"

namespace qn
{
namespace
{
// The 1 is JUCE's version hint, which keeps the order of Audio Unit parameters stable when later
// versions add some.
juce::ParameterID id (const char* name)
{
    return { name, 1 };
}

// Zero has no logarithm, so silence reads as -100 dB; a gain of 0.5 gives about -6 dB.
float dbOf (float gain)
{
    return gain > 0.0f ? 20.0f * std::log10 (gain) : -100.0f;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout LinkProcessor::layout()
{
    using Range = juce::NormalisableRange<float>;
    auto ms = juce::AudioParameterFloatAttributes().withLabel ("ms");
    juce::AudioProcessorValueTreeState::ParameterLayout result;
    // Off until the user asks for it: most put Link on a microphone to measure, not to duck it.
    result.add (std::make_unique<juce::AudioParameterBool> (id (linkIds::duck), "Duck", false));
    // The index of the choice is the slot number in processBlock: A is slot 0 and D is slot 3, so
    // the order of the names matters.
    result.add (std::make_unique<juce::AudioParameterChoice> (id (linkIds::group), "Group",
                                                              juce::StringArray { "A", "B", "C", "D" }, 0));
    result.add (std::make_unique<juce::AudioParameterFloat> (id (linkIds::depth), "Depth", Range (-40.0f, 0.0f, 0.5f), -15.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("dB")));
    // The skew of 0.4 gives short times more of the control's travel: its middle lies at about 178
    // ms, not 500.
    result.add (std::make_unique<juce::AudioParameterFloat> (id (linkIds::attack), "Attack", Range (1.0f, 1000.0f, 1.0f, 0.4f),
                                                             30.0f, ms));
    result.add (std::make_unique<juce::AudioParameterFloat> (id (linkIds::release), "Release",
                                                             Range (10.0f, 5000.0f, 1.0f, 0.4f), 500.0f, ms));
    return result;
}

LinkProcessor::LinkProcessor() : LinkProcessor (qn::SharedAccess::shared()) {}

// Without a clock in `links` the listener runs on steadyClockNanos, and without a trigger file the
// channel is not ducked. `apvts` is declared before the raw pointers, so its parameters exist when
// they are looked up.
LinkProcessor::LinkProcessor (const qn::SharedAccess& links)
    : ProcessorBase (BusesProperties()
                         .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                     { "QN Vorrel Link", 0.0, false, false }),
      apvts (*this, nullptr, "QNVorrelLink", layout()),
      listening (links.measure, links.cycles, links.clock != nullptr ? links.clock : qn::steadyClockNanos),
      trigger (links.trigger),
      duckOn (apvts.getRawParameterValue (linkIds::duck)),
      group (apvts.getRawParameterValue (linkIds::group)),
      depth (apvts.getRawParameterValue (linkIds::depth)),
      attack (apvts.getRawParameterValue (linkIds::attack)),
      release (apvts.getRawParameterValue (linkIds::release))
{
}

LinkProcessor::~LinkProcessor() = default;

bool LinkProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    // Audio is processed in place, so input and output must have the same channels.
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void LinkProcessor::prepareToPlay (double rate, int maxBlock)
{
    listening.prepare (rate);
    ducking.prepare (rate);
    const auto frames = std::max (64, maxBlock);
    // The buffer is replaced only when its size differs, which also shrinks one that a longer
    // block had made grow.
    if (mono.getNumSamples() != frames)
        mono.setSize (1, frames);
}

void LinkProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QN_NONBLOCKING
{
    const juce::ScopedNoDenormals noDenormals;
    midi.clear();
    const auto numFrames = buffer.getNumSamples();
    const auto channels = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    for (int c = channels; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, numFrames);
    if (channels == 0 || numFrames == 0)
        return;

    // A block longer than announced: the one allocation the audio thread may make.
    if (mono.getNumSamples() < numFrames)
    {
        QN_REALTIME_EXCEPTION;
        mono.setSize (1, numFrames);
    }

    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        peak = std::max (peak, buffer.getMagnitude (c, 0, numFrames));
    auto shown = inputPeak.load (std::memory_order_relaxed);
    while (peak > shown && ! inputPeak.compare_exchange_weak (shown, peak, std::memory_order_relaxed))
    {
    }

    // The listener hears the input before any ducking.
    const float* heard = buffer.getReadPointer (0);
    if (channels > 1)
    {
        auto* sum = mono.getWritePointer (0);
        juce::FloatVectorOperations::copy (sum, buffer.getReadPointer (0), numFrames);
        for (int c = 1; c < channels; ++c)
            juce::FloatVectorOperations::add (sum, buffer.getReadPointer (c), numFrames);
        juce::FloatVectorOperations::multiply (sum, 1.0f / (float) channels, numFrames);
        heard = sum;
    }
    listening.process (heard, numFrames, cycleKeys.next (getPlayHead(), numFrames));

    const auto slot = (int) group->load();
    const auto duck = qn::isOn (duckOn->load()) && trigger != nullptr
                      && qn::protocol::isSlotHeld (*trigger, slot, qn::millisecondCounter());
    ducking.process (buffer.getArrayOfWritePointers(), channels, numFrames, duck,
                     { depth->load(), attack->load(), release->load() });
}

float LinkProcessor::takeInputPeakDb()
{
    // Reading and resetting are one step, so a peak that arrives in between is not lost.
    return dbOf (inputPeak.exchange (0.0f));
}

void LinkProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void LinkProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A blob that is malformed or has another root name gives an invalid tree, and the parameters
    // stay as they were.
    const auto tree = qn::treeFromBlob (data, sizeInBytes, apvts.state.getType());
    if (tree.isValid())
        apvts.replaceState (tree);
}
} // namespace qn
