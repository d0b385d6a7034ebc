/*
 * Plays one stereo mix to two outputs, the first through a circular delay line and the second
 * directly, each with its own gliding gain. prepare sizes and silences the line and must come
 * before write, which sets the gain targets and the delay for a block. write then goes frame by
 * frame while a gain moves, or in whole runs once both rest. Both paths advance the same write
 * position, so blocks may alternate between them.
 */
#include "engine/playback/DelayedOutputs.h"

#include "engine/Levels.h"

#include <cmath>

namespace qn
{
namespace
{
constexpr double rampSeconds = 0.03;
constexpr double delayLineSeconds = 0.9;
constexpr int delayLineSpare = 8;

void setRampTarget (juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>& ramp, float target) noexcept
{
    if (! juce::approximatelyEqual (ramp.getTargetValue(), target))
        ramp.setTargetValue (target);
}
} // namespace

void DelayedOutputs::prepare (double rate, float mainDb, float speakerDb)
{
    sampleRate = rate;
    mainGain.reset (rate, rampSeconds);
    mainGain.setCurrentAndTargetValue (outputGain (mainDb, false));
    speakerGain.reset (rate, rampSeconds);
    speakerGain.setCurrentAndTargetValue (outputGain (speakerDb, false));

    // At 48000 Hz this gives 43200 + 8 = 43208 slots for each channel.
    delayLength = (int32_t) (delayLineSeconds * rate) + delayLineSpare;
    delayLeft.assign ((size_t) delayLength, 0.0f);
    delayRight.assign ((size_t) delayLength, 0.0f);
    delayWrite = 0;
}

void DelayedOutputs::write (const float* mixLeft, const float* mixRight, StereoOut main, StereoOut speaker,
                            int numFrames, const OutputControls& controls) noexcept QN_NONBLOCKING
{
    setRampTarget (mainGain, outputGain (controls.mainDb, controls.mainMuted));
    setRampTarget (speakerGain, outputGain (controls.speakerDb, controls.speakerMuted));

    // At 48000 Hz a delay of 10 ms is 480 frames. The limit is one below the line's length, as a
    // delay of the full length would read the slot just written and so be no delay at all.
    const auto delayFrames = (int32_t) juce::jlimit (0L, (long) delayLength - 1,
                                                     std::lround (controls.delayMs * 0.001 * sampleRate));

    if (! mainGain.isSmoothing() && ! speakerGain.isSmoothing())
    {
        writeAtFixedGains (main, speaker, mixLeft, mixRight, numFrames, delayFrames);
        return;
    }

    for (int k = 0; k < numFrames; ++k)
    {
        const auto m = mainGain.getNextValue();
        const auto s = speakerGain.getNextValue();
        const auto w = delayWrite;
        // The read position trails the write position around the ring: with 43208 slots, writing
        // at 100 with a delay of 480 reads slot 42828.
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
void DelayedOutputs::writeAtFixedGains (StereoOut main, StereoOut speaker, const float* mixLeft, const float* mixRight,
                                       int numFrames, int32_t delayFrames) noexcept QN_NONBLOCKING
{
    using Ops = juce::FloatVectorOperations;
    const auto m = mainGain.getCurrentValue();
    const auto s = speakerGain.getCurrentValue();
    auto r = delayWrite - delayFrames;
    if (r < 0)
        r += delayLength;

    for (int k = 0; k < numFrames;)
    {
        const auto w = delayWrite;
        // With 43208 slots, a delay of 480 and writing at 43000, a block of 512 splits in two: 208
        // frames to the end of the line, then 304 from slot 0. Both positions stay below the
        // length, and so does the delay, so a run is at least one frame and the loop ends.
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
} // namespace qn
