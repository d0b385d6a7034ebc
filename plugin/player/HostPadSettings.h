#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Parameters.h"
#include "engine/show/PadSettings.h"

namespace qn
{
// The pads' levels and switches as the host's parameters: every change a gesture, so that the
// host records it as one. Threads as PadSettings says.
class HostPadSettings : public PadSettings
{
public:
    HostPadSettings (juce::AudioProcessorValueTreeState& parameters, const ParameterValues& values)
        : apvts (parameters), parameterValues (values)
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
};
} // namespace qn
