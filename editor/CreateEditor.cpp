#include "engine/Processor.h"

// The host's window for now: the framework's generic editor lists every parameter.
juce::AudioProcessorEditor* PadsProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
