#include "plugin/standalone/AppProcessor.h"

#include "editor/PadsEditor.h"
#include "editor/ScaledEditor.h"
#include "plugin/standalone/HostCycle.h"

namespace qn
{
AppProcessor::AppProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::discreteChannels (4), true)),
      inner (std::make_unique<PadsProcessor>())
{
}

juce::StringArray AppProcessor::channelNames() const
{
    juce::StringArray names;
    for (int bus = 0; bus < inner->getBusCount (false); ++bus)
        for (const auto* side : { " L", " R" })
            names.add (inner->getBus (false, bus)->getName() + side);
    return names;
}

bool AppProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() && ! layouts.inputBuses.getReference (0).isDisabled())
        return false;
    const auto outputs = layouts.outputBuses.isEmpty() ? 0 : layouts.outputBuses.getReference (0).size();
    return layouts.outputBuses.size() == 1 && (outputs == 2 || outputs == 4);
}

void AppProcessor::prepareToPlay (double rate, int maxBlock)
{
    roomy.ensureSize (roomForLights);
    // The plug-in keeps both of its pairs; a two-channel buffer simply has no Speaker pair.
    inner->setRateAndBufferSizeDetails (rate, maxBlock);
    inner->prepareToPlay (rate, maxBlock);
}

void AppProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The framework's player hands a buffer with room only for the notes that came in so far,
    // and the lights must not grow it here: the first block trades the player's buffer for one
    // sized beforehand, which the player keeps and clears from then on.
    if (! tradedBuffer)
    {
        roomy.clear();
        roomy.addEvents (midi, 0, -1, 0);
        midi.swapWith (roomy);
        tradedBuffer = true;
    }
    inner->countNextBlock (hostCycle::frame);
    inner->processBlock (buffer, midi);
    if (const auto sink = hostCycle::midiOut; sink.write != nullptr)
        for (const auto event : midi)
            sink.write (sink.port, event.data, event.numBytes);
}

juce::AudioProcessorEditor* AppProcessor::createEditor()
{
    return new ScaledEditor (*this, std::make_unique<PadsEditor> (*inner));
}
} // namespace qn
