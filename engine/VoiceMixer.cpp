/*
 * Mixes the playing pads into a stereo buffer on the audio thread. For each voice, mixVoices works
 * out the playback ratio, target gain and loop switch, then picks a short loop with constant
 * amplitude or a longer one that moves gain and fade on every frame. Both loops step a local
 * Cursor through the sample and write the result back to the voice, so the next block carries on
 * from there. The display values are reported after mixing, and a finished voice lets go of its
 * sample.
 */
#include "engine/Levels.h"
#include "engine/Processor.h"

namespace
{
// Share of the remaining gap closed per frame: after 500 frames about 37% of a gain change is
// still left.
constexpr float gainFollow = 0.002f;
// Keeps a fade time of zero from dividing by zero: at 48000 Hz the shortest fade is 240 frames, a
// step of about 0.0042 per frame.
constexpr double minFadeSeconds = 0.005;

using Voice = PadsProcessor::Voice;

// The voice's state lives in locals during a block, so that the compiler keeps it in
// registers instead of reloading it after every store to the mix.
struct Cursor
{
    double pos;
    bool playing = true;

    // Wraps a looping voice or ends a finished one; false when the voice stopped.
    bool keepInside (double length, bool loop) noexcept
    {
        if (pos < length)
            return true;
        if (! loop)
        {
            playing = false;
            return false;
        }
        // Subtracting keeps the overshoot, so the loop stays in time: with length 100, position
        // 100.5 becomes 0.5. It repeats because one step can pass a very short sample more than
        // once. Length must be above zero or this never ends; decodeWholeFile refuses files
        // without frames.
        while (pos >= length)
            pos -= length;
        return true;
    }

    void addFrame (const float* left, const float* right, float& outLeft, float& outRight, float a) const noexcept
    {
        // Linear interpolation: position 10.25 gives 0.75 of frame 10 plus 0.25 of frame 11. At
        // the last frame, i + 1 lands on the first of the two silent spare frames behind the
        // sample, so keepInside must run before this.
        const auto i = (int64_t) pos;
        const auto f = (float) (pos - (double) i);
        outLeft += a * (left[i] + (left[i + 1] - left[i]) * f);
        outRight += a * (right[i] + (right[i + 1] - right[i]) * f);
    }
};

void mixSteady (Voice& v, const float* left, const float* right, float* mixLeft, float* mixRight, int numFrames,
                double ratio, double length, bool loop) noexcept
{
    // A fade of all pads squares the level, so level 0.5 plays at 0.25 of the gain.
    const auto a = v.gain * (v.fadeAll ? v.level * v.level : v.level);
    Cursor c { v.pos };
    for (int k = 0; k < numFrames; ++k)
    {
        if (! c.keepInside (length, loop))
            break;
        c.addFrame (left, right, mixLeft[k], mixRight[k], a);
        c.pos += ratio;
    }
    v.pos = c.pos;
    v.playing = c.playing;
}

void mixChanging (Voice& v, const float* left, const float* right, float* mixLeft, float* mixRight, int numFrames,
                  double ratio, double length, bool loop, float target, float fadeOutStep) noexcept
{
    Cursor c { v.pos };
    auto level = v.level;
    auto gain = v.gain;
    // A voice's own fade step wins when it is set; otherwise the step from the fade parameter
    // applies.
    const auto step = v.fadeStep > 0.0f ? v.fadeStep : fadeOutStep;
    for (int k = 0; k < numFrames; ++k)
    {
        if (! c.keepInside (length, loop))
            break;

        if (v.fading)
        {
            level -= step;
            // Stops before adding the frame, so a level below zero never reaches the mix.
            if (level <= 0.0f)
            {
                c.playing = false;
                break;
            }
        }

        gain += (target - gain) * gainFollow;
        c.addFrame (left, right, mixLeft[k], mixRight[k], gain * (v.fadeAll ? level * level : level));
        c.pos += ratio;
    }
    v.pos = c.pos;
    v.playing = c.playing;
    v.level = level;
    v.gain = gain;
}
} // namespace

bool PadsProcessor::mixVoices (int numFrames) noexcept QN_NONBLOCKING
{
    const auto fadeFrames = std::max ((double) fadeParam->load() * 0.001, minFadeSeconds) * sampleRate;
    const auto fadeOutStep = (float) (1.0 / fadeFrames);
    auto* mixLeft = mix.getWritePointer (0);
    auto* mixRight = mix.getWritePointer (1);
    bool anyTrigger = false;

    for (int j = 0; j < numPads; ++j)
    {
        auto& v = voices[(size_t) j];
        if (! v.playing || v.sample == nullptr)
        {
            qn::report (padPlaying[(size_t) j], false);
            continue;
        }

        const auto& audio = v.sample->buffer;
        const auto* left = audio.getReadPointer (0);
        const auto* right = audio.getReadPointer (1);
        // Sample frames per output frame: a 44100 Hz file at 48000 Hz advances 0.91875 each time.
        const auto ratio = v.sample->sampleRate / sampleRate;
        // Leaves out the two spare frames that exist only for interpolation.
        const auto length = (double) (audio.getNumSamples() - 2);
        const auto target = qn::padGain (gainParam[(size_t) j]->load());
        const auto loop = qn::isOn (loopParam[(size_t) j]->load());

        // Once the gain has settled (the follower no longer moves it) and no fade runs, the
        // amplitude is the same for the whole block: the short loop gives the same samples.
        const auto settled = v.gain + (target - v.gain) * gainFollow == v.gain;
        if (settled && ! v.fading)
            mixSteady (v, left, right, mixLeft, mixRight, numFrames, ratio, length, loop);
        else
            mixChanging (v, left, right, mixLeft, mixRight, numFrames, ratio, length, loop, target, fadeOutStep);

        qn::report (padPlaying[(size_t) j], v.playing);
        qn::report (padProgress[(size_t) j], v.playing ? (float) (v.pos / std::max (length, 1.0)) : 0.0f);

        // Checked after mixing, so a voice that ended in this block no longer counts.
        if (! anyTrigger)
            anyTrigger = v.playing && ! qn::isOn (notrigParam[(size_t) j]->load());

        // Dropping the reference here must not free the audio; releasePool holds the sample so
        // that the message thread does that.
        if (! v.playing)
            v.sample.reset();
    }

    return anyTrigger;
}
