#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Parameters.h"
#include "engine/show/PadSettings.h"

namespace qn
{
// The pads' levels and switches: page 1's as the host's parameters, every change a gesture so
// that the host records it as one; the other pages' kept beside them (UnhostedPads). Threads as
// PadSettings says.
class HostPadSettings : public PadSettings
{
public:
    HostPadSettings (juce::AudioProcessorValueTreeState& parameters, const ParameterValues& values, UnhostedPads& others)
        : apvts (parameters), parameterValues (values), unhosted (others)
    {
    }

    PadControls controls (int pad) const override { return parameterValues.pad (pad); }
    void change (int pad, const PadControls& next) override;
    void setLevel (int pad, float db) override;
    void resetToDefaults (int pad) override;

private:
    void set (const juce::String& id, float value);

    juce::AudioProcessorValueTreeState& apvts;
    const ParameterValues& parameterValues;
    UnhostedPads& unhosted;
};
} // namespace qn
