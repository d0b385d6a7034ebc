/*
 * Creates the player's window: a PadsEditor handed over to the ScaledEditor that the framework
 * receives.
 */
#include "editor/PadsEditor.h"
#include "editor/ScaledEditor.h"

namespace qn
{
juce::AudioProcessorEditor* PadsProcessor::createEditor()
{
    return new qn::ScaledEditor (*this, std::make_unique<PadsEditor> (*this));
}
} // namespace qn
