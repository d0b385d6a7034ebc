/*
 * Turns the listener's state and click counts into the Link window's two lines of text.
 */
#include "editor/LinkStatus.h"

namespace qn
{
juce::String listenerStatusText (ListenState state, int clicksHeard, int lastClickHeard)
{
    switch (state)
    {
        case ListenState::noTable:
            return "Measure table unavailable";
        case ListenState::waiting:
            // The count outlives its run: after 3 clicks the line ends in "heard 3 / 5".
            if (clicksHeard > 0)
                return "Waiting for MEASURE  (last run: heard " + juce::String (clicksHeard) + " / 5)";
            return "Waiting for MEASURE";
        case ListenState::listening:
            break;
    }
    if (clicksHeard == 0)
        return "Listening...";
    return "Heard click " + juce::String (lastClickHeard) + " / 5";
}

juce::String playerText (bool present, float delayMs)
{
    if (! present)
        return "No player running";
    // Two decimals are kept, so 12.5 reads "12.50 ms".
    return "Player's Main delay: " + juce::String (delayMs, 2) + " ms";
}
} // namespace qn
