#pragma once

#include "engine/playback/Voices.h"

namespace qn
{
// A pad's level and switches, kept where the host sees and automates them. The show reads and
// changes them only through this, so that it runs without a host (tests give it a plain one).
// controls: any thread. The changes: message thread, each told to the host as one gesture.
class PadSettings
{
public:
    virtual ~PadSettings() = default;

    virtual PadControls controls (int pad) const = 0;
    virtual void change (int pad, const PadControls& next) = 0;
    virtual void setLevel (int pad, float db) = 0;
    // Every setting of the pad back to the value a new show starts with.
    virtual void resetToDefaults (int pad) = 0;
};
} // namespace qn
