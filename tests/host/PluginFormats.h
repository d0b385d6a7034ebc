#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

namespace qn::test
{
// One of our built plug-ins: where each format's build of it is.
struct Built
{
    const char* vst3Bundle;
    const char* lv2Bundle;
    const char* lv2Uri;
};

const Built& player();
const Built& link();

// One plug-in format as the tests load it: JUCE's host for it, how it finds our build,
// and the state such a host hands the plug-in.
struct Format
{
    const char* name;
    bool keepsParameterOrder;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    std::function<juce::String (juce::AudioPluginFormat&, const Built&)> identifier;
    // The state a host of this format hands the plug-in, carrying our own blob.
    std::function<juce::MemoryBlock (juce::AudioPluginInstance&, const juce::MemoryBlock&)> hostState;
};

// Test names show the format's name, not its bytes.
inline void PrintTo (const Format& f, std::ostream* out)
{
    *out << f.name;
}

const Format& vst3Format();
const Format& lv2Format();
// The formats this build hosts: VST3 everywhere, LV2 where it is built (not on Windows).
std::vector<Format> hostedFormats();

// The built plug-in in the format's host, at 48 kHz and 512-frame blocks.
std::unique_ptr<juce::AudioPluginInstance> load (const Format& f, const Built& which = player());
} // namespace qn::test
