#pragma once

#include "engine/pads/PadBank.h"

// The pad bank's lock, for tests that hold it against the audio thread.
struct PadBankProbe
{
    static juce::SpinLock& lock (const qn::PadBank& bank) { return bank.lock; }
};
