#include "engine/Processor.h"

void PadsProcessor::prepareToPlay (double rate, int)
{
    sampleRate = rate;
}

void PadsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();
}
