#include "engine/shared/SharedAccess.h"

#include "engine/shared/SharedFiles.h"

namespace qn
{
SharedAccess SharedAccess::shared()
{
    // One mapping per process, shared by every instance; a null one leaves its feature inactive.
    return { measureTable(), extTrigger(), cycleFile(), steadyClockNanos };
}
} // namespace qn
