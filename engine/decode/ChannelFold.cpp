/*
 * Works out how a file with more than two channels is mixed down to stereo. fileChannelOrder finds
 * which speaker each channel belongs to, from the reader itself or from its format's conventions,
 * and standardFold turns such an order into a left and a right gain per channel. Both index by the
 * file's channel number. An empty order means unknown, and standardFold answers it with no fold,
 * so one result can go straight into the other.
 */
#include "engine/decode/ChannelFold.h"

#include <algorithm>
#include <cmath>

namespace qn
{
namespace
{
using Type = juce::AudioChannelSet::ChannelType;

// FLAC's channel assignments for 3 to 8 channels.
ChannelOrder flacOrder (int channels)
{
    using juce::AudioChannelSet;
    switch (channels)
    {
        case 3: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::centre });
        case 4: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear });
        case 5: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::centre, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear });
        case 6: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::centre, AudioChannelSet::LFE, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear });
        // Seven channels have a single back centre and a side pair, where six have a rear pair, so
        // this is not the six-channel order with one added.
        case 7: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::centre, AudioChannelSet::LFE, AudioChannelSet::centreSurround, AudioChannelSet::leftSurroundSide, AudioChannelSet::rightSurroundSide });
        case 8: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::centre, AudioChannelSet::LFE, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear, AudioChannelSet::leftSurroundSide, AudioChannelSet::rightSurroundSide });
        default: return {};
    }
}

// Vorbis's channel orders for 3 to 8 channels.
ChannelOrder vorbisOrder (int channels)
{
    using juce::AudioChannelSet;
    // Unlike FLAC, the centre comes second when there is one, and the LFE last. Reading six
    // channels in FLAC's order would put the centre on the right side only and silence a surround
    // channel.
    switch (channels)
    {
        case 3: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right });
        case 4: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::right, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear });
        case 5: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear });
        case 6: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear, AudioChannelSet::LFE });
        case 7: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundSide, AudioChannelSet::rightSurroundSide, AudioChannelSet::centreSurround, AudioChannelSet::LFE });
        case 8: return ChannelOrder ({ AudioChannelSet::left, AudioChannelSet::centre, AudioChannelSet::right, AudioChannelSet::leftSurroundSide, AudioChannelSet::rightSurroundSide, AudioChannelSet::leftSurroundRear, AudioChannelSet::rightSurroundRear, AudioChannelSet::LFE });
        default: return {};
    }
}
} // namespace

std::optional<StereoFold> standardFold (const ChannelOrder& order)
{
    const auto channels = (int) order.size();
    // Covers mono and stereo, which need no fold, and the empty order.
    if (channels <= 2)
        return std::nullopt;

    // About 0.707. A centre sent to both sides at this gain keeps its power, as 0.5 + 0.5 is 1.
    const auto minus3dB = (float) std::sqrt (0.5);
    struct Weights
    {
        juce::AudioChannelSet::ChannelType type;
        float left, right;
    };
    using Set = juce::AudioChannelSet;
    // The LFE is listed with zero gains so that it is known but left out of the mix; without its
    // row, a 5.1 file would get no fold at all.
    const Weights known[] = {
        { Set::left, 1.0f, 0.0f },
        { Set::right, 0.0f, 1.0f },
        { Set::leftCentre, 1.0f, 0.0f },
        { Set::rightCentre, 0.0f, 1.0f },
        { Set::centre, minus3dB, minus3dB },
        { Set::leftSurround, minus3dB, 0.0f },
        { Set::leftSurroundSide, minus3dB, 0.0f },
        { Set::leftSurroundRear, minus3dB, 0.0f },
        { Set::rightSurround, 0.0f, minus3dB },
        { Set::rightSurroundSide, 0.0f, minus3dB },
        { Set::rightSurroundRear, 0.0f, minus3dB },
        { Set::centreSurround, 0.5f, 0.5f },
        { Set::LFE, 0.0f, 0.0f },
    };

    StereoFold fold;
    for (int c = 0; c < channels; ++c)
    {
        const auto type = order[(size_t) c];
        const auto* found = std::find_if (std::begin (known), std::end (known), [type] (const Weights& w) { return w.type == type; });
        // One speaker without a row refuses the whole fold, rather than losing that channel
        // unnoticed.
        if (found == std::end (known))
            return std::nullopt;
        fold.left.push_back (found->left);
        fold.right.push_back (found->right);
    }

    // The loudest side at full scale when every channel is.
    float sumLeft = 0.0f, sumRight = 0.0f;
    // No gain is negative, so each sum is the highest level that side can reach with every channel
    // at full scale. For 5.1 it is 1 + 0.707 + 0.707, about 2.414.
    for (int c = 0; c < channels; ++c)
    {
        sumLeft += fold.left[(size_t) c];
        sumRight += fold.right[(size_t) c];
    }
    const auto loudest = std::max (sumLeft, sumRight);
    // Both sides are divided by the same number, which keeps the balance between them and between
    // channels: in 5.1, left falls to about 0.414 and the centre to 0.293. Left, right and LFE
    // alone sum to 1 a side and stay as they are.
    if (loudest > 1.0f)
    {
        for (int c = 0; c < channels; ++c)
        {
            fold.left[(size_t) c] /= loudest;
            fold.right[(size_t) c] /= loudest;
        }
    }
    return fold;
}

ChannelOrder fileChannelOrder (juce::AudioFormatReader& reader)
{
    const auto channels = (int) reader.numChannels;
    // A reader that knows its order is asked before any format name is looked at. An order of the
    // wrong length cannot be matched to the channels, so it counts as unknown.
    if (const auto* knowing = dynamic_cast<const KnowsItsChannelOrder*> (&reader))
    {
        auto order = knowing->channelOrder();
        return (int) order.size() == channels ? order : ChannelOrder();
    }
    // Compared letter for letter with the names JUCE's own formats give their readers; the same
    // kind of file opened by a reader with another name does not match.
    const auto format = reader.getFormatName();
    if (format == "FLAC file")
        return flacOrder (channels);
    if (format == "Ogg-Vorbis file")
        return vorbisOrder (channels);
    // WAV's channel mask (or, without one, WAV's own order): its bits run in the channel set's
    // own order, so the set's order is the file's.
    if (format == "WAV file")
    {
        const auto layout = reader.getChannelLayout();
        // A layout of another size would leave channels without a speaker, or speakers without a
        // channel.
        if (layout.size() != channels)
            return {};
        ChannelOrder order;
        for (int c = 0; c < channels; ++c)
            order.push_back (layout.getTypeOfChannel (c));
        return order;
    }
    // Any other format name ends here, its order unknown, whatever the number of channels.
    return {};
}
} // namespace qn
