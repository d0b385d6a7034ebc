#include "engine/Levels.h"
#include "engine/Processor.h"
#include "engine/SharedFiles.h"

// Holds this instance's automixer slot while a pad that may trigger sounds; the stamp
// written with every block tells readers that the holder is alive.
void PadsProcessor::updateTrigger (bool anyTrigger) noexcept QN_NONBLOCKING
{
    if (trigger == nullptr)
        return;

    const auto slot = juce::jlimit (0, qn::TriggerFile::slots - 1, (int) groupParam->load());
    const auto want = anyTrigger && qn::isOn (duckParam->load());

    if (triggerHeld && (! want || slot != triggerSlot))
    {
        trigger->active[triggerSlot].store (0);
        trigger->stamp[triggerSlot].store (qn::millisecondCounter());
        triggerHeld = false;
    }

    if (want)
    {
        trigger->active[slot].store (1);
        trigger->stamp[slot].store (qn::millisecondCounter());
        triggerHeld = true;
        triggerSlot = slot;
    }

    qn::report (triggerActive, want);
}
