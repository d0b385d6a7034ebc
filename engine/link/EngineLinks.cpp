#include "engine/link/EngineLinks.h"

#include "engine/link/SharedFiles.h"

namespace qn
{
EngineLinks EngineLinks::shared()
{
    // One mapping per process, shared by every instance; a null one leaves its feature inactive.
    return { measureTable(), extTrigger(), cycleFile(), steadyClockNanos };
}
} // namespace qn
