#include "engine/Levels.h"
#include "engine/Processor.h"

namespace
{
constexpr float gainFollow = 0.002f;
constexpr double minFadeSeconds = 0.005;
} // namespace

bool PadsProcessor::mixVoices (int numFrames) noexcept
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
            padPlaying[(size_t) j] = false;
            continue;
        }

        const auto& audio = v.sample->buffer;
        const auto* left = audio.getReadPointer (0);
        const auto* right = audio.getReadPointer (1);
        const auto ratio = v.sample->sampleRate / sampleRate;
        const auto length = (double) (audio.getNumSamples() - 2);
        const auto target = qn::padGain (gainParam[(size_t) j]->load());
        const auto loop = qn::isOn (loopParam[(size_t) j]->load());

        for (int k = 0; k < numFrames; ++k)
        {
            if (v.pos >= length)
            {
                if (! loop)
                {
                    v.playing = false;
                    break;
                }
                while (v.pos >= length)
                    v.pos -= length;
            }

            if (v.fading)
            {
                v.level -= v.fadeStep > 0.0f ? v.fadeStep : fadeOutStep;
                if (v.level <= 0.0f)
                {
                    v.playing = false;
                    break;
                }
            }

            v.gain += (target - v.gain) * gainFollow;

            const auto i = (size_t) v.pos;
            const auto f = (float) (v.pos - (double) i);
            const auto envelope = v.fadeAll ? v.level * v.level : v.level;
            const auto a = v.gain * envelope;
            mixLeft[k] += a * (left[i] + (left[i + 1] - left[i]) * f);
            mixRight[k] += a * (right[i] + (right[i + 1] - right[i]) * f);
            v.pos += ratio;
        }

        padPlaying[(size_t) j] = v.playing;
        padProgress[(size_t) j] = v.playing ? (float) (v.pos / std::max (length, 1.0)) : 0.0f;

        if (! anyTrigger)
            anyTrigger = v.playing && ! qn::isOn (notrigParam[(size_t) j]->load());

        if (! v.playing)
            v.sample.reset();
    }

    return anyTrigger;
}
