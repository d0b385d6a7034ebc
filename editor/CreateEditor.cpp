/*
 * Makes the player's window, a PadsEditor whose ownership passes to the returned ScaledEditor.
 */
#include "editor/PadsEditor.h"
#include "editor/ScaledEditor.h"

juce::AudioProcessorEditor* PadsProcessor::createEditor()
{
    return new qn::ScaledEditor (*this, std::make_unique<PadsEditor> (*this));
}
