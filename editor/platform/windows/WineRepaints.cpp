// Wine is told by the one export of its ntdll that Windows' own lacks.
#include "editor/WineRepaints.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <windows.h>

namespace qn
{
namespace
{
bool underWine()
{
    const auto ntdll = ::GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress (ntdll, "wine_get_version") != nullptr;
}
} // namespace

struct WineRepaints::Painter : private juce::Timer
{
    Painter() { startTimerHz (50); }
    ~Painter() override { stopTimer(); }

    void timerCallback() override
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                peer->performAnyPendingRepaintsNow();
    }
};

WineRepaints::WineRepaints()
{
    // One timer for the process, however many windows are open.
    static std::weak_ptr<Painter> shared;
    static const bool wine = underWine();
    if (! wine)
        return;
    painter = shared.lock();
    if (painter == nullptr)
    {
        painter = std::make_shared<Painter>();
        shared = painter;
    }
}

WineRepaints::~WineRepaints() = default;
} // namespace qn
