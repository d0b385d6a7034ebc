/*
 * Takes, refreshes and frees this instance's slot in the trigger file, remembering in `held` and
 * `slot` what there is to free later.
 */
#include "engine/trigger/TriggerSlot.h"

#include "engine/shared/SharedFiles.h"

#include <juce_core/juce_core.h>

namespace qn
{
void TriggerSlot::update (bool wanted, int group) noexcept QN_NONBLOCKING
{
    if (trigger == nullptr)
        return;

    // A group out of range goes to the nearest slot, which keeps the indexing below in bounds.
    const auto wantedSlot = juce::jlimit (0, TriggerFile::slots - 1, group);

    // A change from group 0 to 2 frees slot 0 before slot 2 is taken.
    if (held && (! wanted || wantedSlot != slot))
    {
        trigger->active[slot].store (0);
        trigger->stamp[slot].store (millisecondCounter());
        held = false;
    }

    if (wanted)
    {
        trigger->active[wantedSlot].store (1);
        trigger->stamp[wantedSlot].store (millisecondCounter());
        held = true;
        slot = wantedSlot;
    }

    report (active, wanted);
}
} // namespace qn
