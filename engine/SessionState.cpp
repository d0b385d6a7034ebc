#include "engine/Processor.h"

void PadsProcessor::getStateInformation (juce::MemoryBlock&) {}
void PadsProcessor::setStateInformation (const void*, int) {}
