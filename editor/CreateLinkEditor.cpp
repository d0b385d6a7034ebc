/*
 * Makes Link's window, a LinkEditor that the caller then owns.
 */
#include "editor/LinkEditor.h"

juce::AudioProcessorEditor* LinkProcessor::createEditor()
{
    return new LinkEditor (*this);
}
