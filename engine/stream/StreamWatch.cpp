#include "engine/stream/StreamWatch.h"

namespace qn
{
namespace
{
constexpr double shownForMs = 1500.0;
} // namespace

StreamWatch::StreamWatch (const Voices& v) : voices (v)
{
    for (auto& at : starvedAtMs)
        at = -shownForMs;
    startTimer (250);
}

StreamWatch::~StreamWatch()
{
    stopTimer();
}

bool StreamWatch::isStarving (int pad) const
{
    // Said at once, before the timer has taken the new count.
    return voices.starvedFrames (pad) != starvedSeen[(size_t) pad]
           || juce::Time::getMillisecondCounterHiRes() - starvedAtMs[(size_t) pad] < shownForMs;
}

void StreamWatch::check()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto p = (size_t) pad;
        if (const auto starved = voices.starvedFrames (pad); starved != starvedSeen[p])
        {
            juce::Logger::writeToLog ("QN Vorrel: pad " + juce::String (pad + 1) + " played "
                                      + juce::String ((double) (starved - starvedSeen[p]) / sampleRate, 3)
                                      + " s of silence: the disk was too slow (" + juce::String ((double) starved / sampleRate, 3)
                                      + " s in all)");
            starvedSeen[p] = starved;
            starvedAtMs[p] = now;
        }
        const auto fault = voices.streamFault (pad);
        if (fault == StreamSlot::Fault::none)
        {
            faultTold[p] = false;
        }
        else if (! faultTold[p])
        {
            faultTold[p] = true;
            juce::Logger::writeToLog ("QN Vorrel: pad " + juce::String (pad + 1) + " stopped: its file "
                                      + (fault == StreamSlot::Fault::missing ? "went missing" : "changed") + " while it played");
            if (onFault)
                onFault (pad, fault);
        }
    }
}
} // namespace qn
