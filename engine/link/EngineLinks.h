#pragma once

#include "engine/link/SharedLayouts.h"
#include "engine/measure/ClickMeasurement.h"

namespace qn
{
// Where a processor meets the rest of the machine: the shared files and the steady clock.
// Tests put their own in place.
struct EngineLinks
{
    MeasureTable* measure = nullptr;
    TriggerFile* trigger = nullptr;
    CycleFile* cycles = nullptr;
    SteadyClock clock = nullptr;

    // The files every instance of this process shares, and the system's steady clock.
    static EngineLinks shared();
};
} // namespace qn
