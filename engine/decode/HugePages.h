#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qn
{
// Long samples fill hundreds of megabytes of fresh memory; in huge pages the kernel takes one
// fault per 2 MB instead of one per 4 kB. A hint only, where the system has them (Linux).
void preferHugePages (juce::AudioBuffer<float>& buffer);
} // namespace qn
