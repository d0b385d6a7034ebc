#pragma once

#include <juce_core/juce_core.h>

#include "engine/listener/Listener.h"

namespace qn
{
// The Link window's status line: what the listener does now, and what it heard.
juce::String listenerStatusText (ListenState state, int clicksHeard, int lastClickHeard);

// The line under it: the Main delay the player has in force, or that no player runs.
juce::String playerText (bool present, float delayMs);
} // namespace qn
