#include "engine/pads/Pages.h"

#include "engine/state/OneLine.h"

namespace qn
{
void Pages::select (int index) noexcept QN_NONBLOCKING
{
    if (index < 0 || index >= numPages)
        return;
    page.store (index, std::memory_order_relaxed);
    changed.fetch_add (1, std::memory_order_relaxed);
}

void Pages::step (int by) noexcept QN_NONBLOCKING
{
    select (juce::jlimit (0, numPages - 1, current() + by));
}

void Pages::rename (int index, const juce::String& name)
{
    if (index < 0 || index >= numPages)
        return;
    auto clean = oneLine (name, maxName);
    const juce::SpinLock::ScopedLockType hold (namesLock);
    names[(size_t) index] = clean;
    changed.fetch_add (1, std::memory_order_relaxed);
}

juce::String Pages::givenName (int index) const
{
    if (index < 0 || index >= numPages)
        return {};
    const juce::SpinLock::ScopedLockType hold (namesLock);
    return names[(size_t) index];
}

juce::String Pages::shownName (int index) const
{
    const auto given = givenName (index);
    return given.isNotEmpty() ? given : "Page " + juce::String (index + 1);
}
} // namespace qn
