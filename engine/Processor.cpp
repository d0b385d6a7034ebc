/*
 * Sets up a sixteen-pad sample player and answers the host's fixed questions about it.
 * Construction builds the parameter tree first, then registers the audio formats, looks up the raw
 * parameter pointers and fetches the shared trigger mapping. Those pointers let code on the audio
 * thread read values as atomics, with no lookup by name. The bus check allows a stereo main output
 * plus an optional stereo speaker output.
 */
#include "engine/AudioFormats.h"
#include "engine/Processor.h"
#include "engine/SharedFiles.h"

PadsProcessor::BusesProperties PadsProcessor::buses()
{
    return BusesProperties()
        .withOutput ("Main", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Speaker", juce::AudioChannelSet::stereo(), true);
}

PadsProcessor::PadsProcessor()
    : juce::AudioProcessor (buses()),
      apvts (*this, nullptr, "QNPads", layout()),
      clockNanos (qn::steadyClockNanos)
{
    qn::registerAudioFormats (formats);

    cacheParameterPointers();

    // One mapping per process, shared by every instance; null leaves the trigger inactive.
    trigger = qn::extTrigger();

    presetDir = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                    .getChildFile ("Application Support/Quenlith/Vorrel Presets");
}

PadsProcessor::~PadsProcessor() = default;

// Needs apvts to be fully built, so the constructor body calls it. getRawParameterValue gives null
// for an ID the tree lacks, and mixVoices and updateTrigger dereference these pointers directly,
// so the IDs here and in layout() must change together.
void PadsProcessor::cacheParameterPointers()
{
    // Parameter IDs count pads from one: i = 15 looks up "gain16".
    for (int i = 0; i < numPads; ++i)
    {
        gainParam[(size_t) i] = apvts.getRawParameterValue (pid ("gain", i));
        keepParam[(size_t) i] = apvts.getRawParameterValue (pid ("keep", i));
        loopParam[(size_t) i] = apvts.getRawParameterValue (pid ("loop", i));
        notrigParam[(size_t) i] = apvts.getRawParameterValue (pid ("notrig", i));
    }

    fadeParam = apvts.getRawParameterValue ("fade");
    outParam = apvts.getRawParameterValue ("out");
    spkParam = apvts.getRawParameterValue ("spk");
    delayParam = apvts.getRawParameterValue ("delay");
    fineParam = apvts.getRawParameterValue ("fine");
    duckParam = apvts.getRawParameterValue ("duck");
    groupParam = apvts.getRawParameterValue ("group");
    fadeAllParam = apvts.getRawParameterValue ("fadeall");
    outMuteParam = apvts.getRawParameterValue ("outmute");
    spkMuteParam = apvts.getRawParameterValue ("spkmute");
}

const juce::String PadsProcessor::getName() const { return "QN Vorrel"; }
void PadsProcessor::releaseResources() {}
double PadsProcessor::getTailLengthSeconds() const { return 1.0; }
bool PadsProcessor::acceptsMidi() const { return true; }
bool PadsProcessor::producesMidi() const { return false; }
bool PadsProcessor::hasEditor() const { return true; }
int PadsProcessor::getNumPrograms() { return 1; }
int PadsProcessor::getCurrentProgram() { return 0; }
void PadsProcessor::setCurrentProgram (int) {}
const juce::String PadsProcessor::getProgramName (int) { return {}; }
void PadsProcessor::changeProgramName (int, const juce::String&) {}

bool PadsProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // An absent or disabled first input passes; an active one is refused.
    if (! layouts.inputBuses.isEmpty() && ! layouts.inputBuses.getReference (0).isDisabled())
        return false;

    if (layouts.outputBuses.isEmpty() || layouts.outputBuses.getReference (0) != juce::AudioChannelSet::stereo())
        return false;

    // The speaker bus may be missing, disabled or stereo; a mono or surround one is refused.
    if (layouts.outputBuses.size() > 1)
    {
        const auto& speaker = layouts.outputBuses.getReference (1);
        if (! speaker.isDisabled() && speaker != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}
