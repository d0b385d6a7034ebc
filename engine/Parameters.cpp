#include "engine/Parameters.h"

#include "engine/Levels.h"

#include <cmath>

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Audio Unit hosts order parameters by this hint first, so raising it for existing parameters
// would move them.
constexpr int versionHint = 1;

juce::ParameterID id (const juce::String& name)
{
    return { name, versionHint };
}

// A skew below 1 gives more of the slider's travel to the low end of the range, a skew above 1 to
// the high end.
std::unique_ptr<juce::AudioParameterFloat> floatParam (const juce::String& identifier, const juce::String& name,
                                                       float start, float end, float interval, float skew,
                                                       float defaultValue, const juce::String& label)
{
    return std::make_unique<juce::AudioParameterFloat> (id (identifier), name,
                                                        juce::NormalisableRange<float> (start, end, interval, skew),
                                                        defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterBool> boolParam (const juce::String& identifier, const juce::String& name,
                                                     bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (id (identifier), name, defaultValue);
}
} // namespace

namespace qn
{
juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout()
{
    Layout result;

    for (int i = 0; i < hostedPads; ++i)
    {
        const auto pad = "Pad " + juce::String (i + 1);
        result.add (floatParam (ids::gain (i), pad + " Gain", -36.0f, 12.0f, 0.1f, 1.0f, 0.0f, "dB"));
        result.add (boolParam (ids::keep (i), pad + " Keep", false));
        result.add (boolParam (ids::loop (i), pad + " Loop", false));
        result.add (boolParam (ids::noTrigger (i), pad + " No Trigger", false));
    }

    result.add (floatParam (ids::fade, "Fade Out", 0.0f, 3000.0f, 10.0f, 0.5f, 300.0f, "ms"));
    result.add (floatParam (ids::mainOut, "Main Out", -60.0f, 12.0f, 0.1f, 2.0f, 0.0f, "dB"));
    result.add (floatParam (ids::speaker, "Speaker", -60.0f, 12.0f, 0.1f, 2.0f, 0.0f, "dB"));
    result.add (floatParam (ids::delay, "Delay", 0.0f, 800.0f, 1.0f, 1.0f, 0.0f, "ms"));
    result.add (floatParam (ids::fine, "Fine", -10.0f, 10.0f, 0.01f, 1.0f, 0.0f, "ms"));
    result.add (floatParam (ids::fadeAllTime, "Fade All Time", 0.5f, 30.0f, 0.1f, 0.5f, 5.0f, "s"));
    result.add (boolParam (ids::mainMute, "Main Out Mute", false));
    result.add (boolParam (ids::speakerMute, "Speaker Mute", false));
    result.add (boolParam (ids::duck, "Automixer Trigger", true));
    result.add (std::make_unique<juce::AudioParameterChoice> (id (ids::group), "Group",
                                                              juce::StringArray { "A", "B", "C", "D" }, 0));
    juce::StringArray targets { "Off" };
    for (const auto target : loudnessTargets)
        targets.add (juce::String (juce::roundToInt (target)) + " LUFS");
    result.add (std::make_unique<juce::AudioParameterChoice> (id (ids::loudness), "Loudness", targets, 0));
    return result;
}

namespace
{
// The pointer belongs to the state. The id must be one from parameterLayout; the assertion checks
// this in debug builds only.
std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

VoiceControls voiceControlsOf (juce::AudioProcessorValueTreeState& state, const UnhostedPads& unhosted)
{
    std::array<VoiceControls::PadValues, numPads> pads {};
    for (int i = 0; i < hostedPads; ++i)
        pads[(size_t) i] = { rawValue (state, ids::gain (i)), rawValue (state, ids::keep (i)),
                             rawValue (state, ids::loop (i)), rawValue (state, ids::noTrigger (i)) };
    for (int i = hostedPads; i < numPads; ++i)
        pads[(size_t) i] = { unhosted.value (i, 0), unhosted.value (i, 1), unhosted.value (i, 2), unhosted.value (i, 3) };
    return { pads, rawValue (state, ids::fade), rawValue (state, ids::fadeAllTime), rawValue (state, ids::loudness) };
}
} // namespace

void UnhostedPads::set (int pad, const PadControls& next) noexcept
{
    if (! holds (pad))
        return;
    // As the parameter's range holds it; a hostile value reads as 0 dB.
    values[index (pad, 0)].store (std::isfinite (next.gainDb) ? juce::jlimit (-36.0f, 12.0f, next.gainDb) : 0.0f);
    values[index (pad, 1)].store (next.keep ? 1.0f : 0.0f);
    values[index (pad, 2)].store (next.loop ? 1.0f : 0.0f);
    values[index (pad, 3)].store (next.noTrigger ? 1.0f : 0.0f);
}

ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& state, const UnhostedPads& unhosted)
    : voiceControls (voiceControlsOf (state, unhosted)),
      out (rawValue (state, ids::mainOut)),
      outMute (rawValue (state, ids::mainMute)),
      spk (rawValue (state, ids::speaker)),
      spkMute (rawValue (state, ids::speakerMute)),
      delay (rawValue (state, ids::delay)),
      fine (rawValue (state, ids::fine)),
      duckOn (rawValue (state, ids::duck)),
      groupIndex (rawValue (state, ids::group))
{
}

PadControls ParameterValues::pad (int p) const noexcept QN_NONBLOCKING
{
    return voiceControls.pad ((size_t) p);
}

// Each value is loaded by itself, so a change made meanwhile may show in one and not yet in
// another. The delay sum runs from -10 to 810 ms and is not clamped here.
OutputControls ParameterValues::outputs() const noexcept QN_NONBLOCKING
{
    return { out->load(), isOn (outMute->load()), spk->load(), isOn (spkMute->load()),
             (double) delay->load() + (double) fine->load() };
}

bool ParameterValues::duck() const noexcept QN_NONBLOCKING
{
    return isOn (duckOn->load());
}

// A choice parameter's raw value is its index as a float, so 2.0 is group C.
int ParameterValues::group() const noexcept QN_NONBLOCKING
{
    return (int) groupIndex->load();
}

float ParameterValues::delayMs() const noexcept QN_NONBLOCKING
{
    return delay->load() + fine->load();
}

float ParameterValues::speakerDb() const noexcept QN_NONBLOCKING
{
    return spk->load();
}

float ParameterValues::mainDb() const noexcept QN_NONBLOCKING
{
    return out->load();
}
} // namespace qn
