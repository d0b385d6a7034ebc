#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace qn
{
// Opens the default device of the first of `typeNames` (in that order) whose device opens, as
// the user's choice, so that the settings keep a working device rather than one that failed.
// Returns what opened ("JACK", "ALSA “default”"), or nothing when none did. Message thread.
juce::String openFirstWorkingOutput (juce::AudioDeviceManager& devices, const juce::StringArray& typeNames);
} // namespace qn
