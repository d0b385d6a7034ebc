#include "plugin/standalone/AppProcessor.h"

#include "editor/PadsEditor.h"
#include "editor/ScaledEditor.h"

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
    // The plug-in keeps both of its pairs; a two-channel buffer simply has no Speaker pair.
    inner->setRateAndBufferSizeDetails (rate, maxBlock);
    inner->prepareToPlay (rate, maxBlock);
}

void AppProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The app's devices give a block's time only when it is on the steady clock (JACK's, once
    // checked against it); the framework's player passes it on through the play head.
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto nanos = position->getHostTimeNs())
                inner->timeNextBlock ((int64_t) *nanos);
    inner->processBlock (buffer, midi);
}

juce::AudioProcessorEditor* AppProcessor::createEditor()
{
    return new ScaledEditor (*this, std::make_unique<PadsEditor> (*inner));
}
} // namespace qn
