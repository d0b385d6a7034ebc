/*
 * Creates the Link plug-in's window on this processor; the framework deletes it.
 */
#include "editor/LinkEditor.h"

namespace qn
{
juce::AudioProcessorEditor* LinkProcessor::createEditor()
{
    return new LinkEditor (*this);
}
} // namespace qn
