#pragma once

#include <juce_core/juce_core.h>

// A per-pad parameter or state key: pid ("gain", 0) is "gain1".
inline juce::String pid (const char* prefix, int index)
{
    return juce::String (prefix) + juce::String (index + 1);
}

// The parameters' ids, as hosts and stored sessions know them: never change one. Code names a
// parameter only through these, so that a misspelt id fails to compile.
namespace qn::ids
{
// A parameter of each pad: gain (0) is pad 1's, "gain1".
struct PerPad
{
    const char* prefix;
    juce::String operator() (int pad) const { return pid (prefix, pad); }
};

inline constexpr PerPad gain { "gain" };
inline constexpr PerPad keep { "keep" };
inline constexpr PerPad loop { "loop" };
inline constexpr PerPad noTrigger { "notrig" };
// In the order each pad's four come in the parameter list.
inline constexpr PerPad perPad[] = { gain, keep, loop, noTrigger };

inline constexpr const char* fade = "fade";
inline constexpr const char* mainOut = "out";
inline constexpr const char* speaker = "spk";
inline constexpr const char* delay = "delay";
inline constexpr const char* fine = "fine";
inline constexpr const char* fadeAllTime = "fadeall";
inline constexpr const char* mainMute = "outmute";
inline constexpr const char* speakerMute = "spkmute";
inline constexpr const char* duck = "duck";
inline constexpr const char* group = "group";
inline constexpr const char* loudness = "loudness";
} // namespace qn::ids

// The microphone-side plug-in's.
namespace qn::linkIds
{
inline constexpr const char* duck = "duck";
inline constexpr const char* group = "group";
inline constexpr const char* depth = "depth";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
} // namespace qn::linkIds
