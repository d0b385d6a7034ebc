#include "engine/Levels.h"
#include "engine/Processor.h"

#include <cmath>

namespace
{
void setRampTarget (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& ramp, float target) noexcept
{
    if (! juce::approximatelyEqual (ramp.getTargetValue(), target))
        ramp.setTargetValue (target);
}
} // namespace

PadsProcessor::StereoOut PadsProcessor::busChannels (juce::AudioBuffer<float>& buffer, int bus) noexcept QN_NONBLOCKING
{
    StereoOut out;
    const auto count = getChannelCountOfBus (false, bus);
    const auto first = getChannelIndexInProcessBlockBuffer (false, bus, 0);
    if (count >= 1 && first < buffer.getNumChannels())
        out.left = buffer.getWritePointer (first);
    if (count >= 2 && first + 1 < buffer.getNumChannels())
        out.right = buffer.getWritePointer (first + 1);
    return out;
}

// Present only when the host gives the processor its second bus with channels.
PadsProcessor::StereoOut PadsProcessor::speakerChannels (juce::AudioBuffer<float>& buffer) noexcept QN_NONBLOCKING
{
    if (getBusCount (false) < 2 || getChannelCountOfBus (false, 1) < 1)
        return {};
    return busChannels (buffer, 1);
}

void PadsProcessor::writeOutputs (juce::AudioBuffer<float>& buffer, int numFrames) noexcept QN_NONBLOCKING
{
    const auto main = busChannels (buffer, 0);
    const auto speaker = speakerChannels (buffer);

    setRampTarget (mainGain, qn::outputGain (outParam->load(), qn::isOn (outMuteParam->load())));
    setRampTarget (spkGain, qn::outputGain (spkParam->load(), qn::isOn (spkMuteParam->load())));

    const auto delayMs = (double) delayParam->load() + (double) fineParam->load();
    const auto delayFrames = (int32_t) juce::jlimit (0L, (long) delayLength - 1,
                                                     std::lround (delayMs * 0.001 * sampleRate));

    const auto* mixLeft = mix.getReadPointer (0);
    const auto* mixRight = mix.getReadPointer (1);

    if (! mainGain.isSmoothing() && ! spkGain.isSmoothing())
    {
        writeAtFixedGains (main, speaker, mixLeft, mixRight, numFrames, delayFrames);
        return;
    }

    for (int k = 0; k < numFrames; ++k)
    {
        const auto m = mainGain.getNextValue();
        const auto s = spkGain.getNextValue();
        const auto w = delayWrite;
        auto r = w - delayFrames;
        if (r < 0)
            r += delayLength;

        // Written before read, so that no delay passes the mix straight through.
        delayLeft[(size_t) w] = mixLeft[k];
        delayRight[(size_t) w] = mixRight[k];
        if (main.left != nullptr)
            main.left[k] = m * delayLeft[(size_t) r];
        if (main.right != nullptr)
            main.right[k] = m * delayRight[(size_t) r];
        if (speaker.left != nullptr)
            speaker.left[k] = s * mixLeft[k];
        if (speaker.right != nullptr)
            speaker.right[k] = s * mixRight[k];

        delayWrite = w + 1 == delayLength ? 0 : w + 1;
    }
}

// The same samples as the frame loop above while neither ramp moves, a run of frames at a time.
// A run never passes the end of the line for either position, and is at most delayLength - d
// frames long: writing the whole run first then changes no slot that the run still has to read.
void PadsProcessor::writeAtFixedGains (StereoOut main, StereoOut speaker, const float* mixLeft, const float* mixRight,
                                       int numFrames, int32_t delayFrames) noexcept QN_NONBLOCKING
{
    using Ops = juce::FloatVectorOperations;
    const auto m = mainGain.getCurrentValue();
    const auto s = spkGain.getCurrentValue();
    auto r = delayWrite - delayFrames;
    if (r < 0)
        r += delayLength;

    for (int k = 0; k < numFrames;)
    {
        const auto w = delayWrite;
        const auto run = std::min ({ numFrames - k, delayLength - w, delayLength - r, delayLength - delayFrames });
        Ops::copy (delayLeft.data() + w, mixLeft + k, run);
        Ops::copy (delayRight.data() + w, mixRight + k, run);
        if (main.left != nullptr)
            Ops::multiply (main.left + k, delayLeft.data() + r, m, run);
        if (main.right != nullptr)
            Ops::multiply (main.right + k, delayRight.data() + r, m, run);
        if (speaker.left != nullptr)
            Ops::multiply (speaker.left + k, mixLeft + k, s, run);
        if (speaker.right != nullptr)
            Ops::multiply (speaker.right + k, mixRight + k, s, run);

        k += run;
        delayWrite = w + run == delayLength ? 0 : w + run;
        r = r + run == delayLength ? 0 : r + run;
    }
}
