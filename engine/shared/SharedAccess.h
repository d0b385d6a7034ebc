#pragma once

#include "engine/shared/Clocks.h"
#include "engine/shared/Layouts.h"

namespace qn
{
// Where a processor meets the rest of the machine: the shared files and the steady clock.
// Tests put their own in place.
struct SharedAccess
{
    MeasureTable* measure = nullptr;
    TriggerFile* trigger = nullptr;
    CycleFile* cycles = nullptr;
    SteadyClock clock = nullptr;

    // The files every instance of this process shares, and the system's steady clock.
    static SharedAccess shared();
};
} // namespace qn
