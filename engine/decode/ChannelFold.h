#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace qn
{
// How a file's channels become the two a pad plays: each channel's weight on each side.
struct StereoFold
{
    std::vector<float> left, right;
};

// A file's channels in the order its frames hold them. (A juce::AudioChannelSet cannot carry
// this: it is a set, and it names its channels in its own order, whatever order they were
// added in.)
using ChannelOrder = std::vector<juce::AudioChannelSet::ChannelType>;

// A reader that knows the order of its file's channels better than a channel set can say.
struct KnowsItsChannelOrder
{
    virtual ~KnowsItsChannelOrder() = default;
    // Empty when the order is not known.
    virtual ChannelOrder channelOrder() const = 0;
};

// The standard downmix of a known layout of more than two channels: the front pair as it is,
// the centre and the surrounds at -3 dB (a back centre at -6 dB) on both or their own side,
// the LFE dropped, then everything scaled so that neither side can exceed full scale. It is
// FFmpeg's downmix to stereo with its output held to full scale (`-ac 2` into 16-bit PCM).
// Empty for two channels or fewer, and for a layout with a channel it does not know.
std::optional<StereoFold> standardFold (const ChannelOrder& order);

// The order of the channels in the reader's file where its format defines one (a WAV file's
// channel mask, FLAC's and Vorbis's standard orders, FFmpeg's layout); empty when the order
// is not known.
ChannelOrder fileChannelOrder (juce::AudioFormatReader& reader);
} // namespace qn
