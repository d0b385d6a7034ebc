#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

#include "engine/Realtime.h"
#include "engine/pads/Sample.h"

namespace qn
{
// The show's pages of sixteen pads: the one the tiles, the keys, MIDI notes 36 to 51, the
// pads' lights and OSC's /vorrel/pad/N address now, and each page's name. current, firstPad,
// select and step: any thread, the audio thread among them (a learnt MIDI control turns the
// page). The names: any thread but the audio thread (a host restores them on its own thread
// while the window reads them): each is read and written under a lock held for its copy.
class Pages
{
public:
    int current() const noexcept QN_NONBLOCKING { return page.load (std::memory_order_relaxed); }
    int firstPad() const noexcept QN_NONBLOCKING { return current() * padsPerPage; }
    // A page out of range changes nothing.
    void select (int index) noexcept QN_NONBLOCKING;
    // The next (1) or previous (-1) page, staying on the first or the last.
    void step (int by) noexcept QN_NONBLOCKING;
    // Counts every change, so that a window redraws its tabs when another input turned them.
    uint32_t changes() const noexcept { return changed.load (std::memory_order_relaxed); }

    // The name given, trimmed and at most maxName characters; "" gives the page its default
    // back. shownName is the given name or "Page N".
    static constexpr int maxName = 24;
    void rename (int index, const juce::String& name);
    juce::String givenName (int index) const;
    juce::String shownName (int index) const;

private:
    std::atomic<int> page { 0 };
    std::atomic<uint32_t> changed { 0 };
    mutable juce::SpinLock namesLock;
    std::array<juce::String, numPages> names;
};
} // namespace qn
