#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The page tabs above the tiles: a click shows the page, a double-click names it (Enter keeps
// the name, Esc or an empty name gives the page its default back), the arrows show the
// previous and next page. A tab whose pads sound carries a dot, so that a pad left playing on
// a hidden page is never forgotten. It spans the window, so that the tabs lie at the window's
// own places (PadGeometry.h). Message thread.
class PageTabs : public juce::Component
{
public:
    explicit PageTabs (PadsProcessor& p);

    // Asked first on a press of a tab or an arrow with its MIDI target: true takes the press
    // for something else (MIDI learn).
    std::function<bool (int target)> takePress;
    // Told after a click turned the page.
    std::function<void()> onPageShown;
    // Asks the window to redraw an area given in the window's coordinates.
    std::function<void (juce::Rectangle<int>)> repaintInWindow;

    // Redraws the tabs when the page, a name or a sounding mark changed.
    void tick();
    // Opens the name editor on the page's tab.
    void rename (int page);
    bool isRenaming() const { return nameEditor.isVisible(); }
    juce::TextEditor& nameField() { return nameEditor; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;

    struct Look
    {
        int current = 0;
        std::array<juce::String, numPages> names;
        std::array<bool, numPages> sounding {};
        bool operator== (const Look& o) const { return current == o.current && names == o.names && sounding == o.sounding; }
    };
    const Look& shown() const { return look; }

private:
    Look lookNow() const;
    void finishRename (bool keep);
    void redraw();

    PadsProcessor& proc;
    Look look;
    juce::TextEditor nameEditor;
    int renaming = -1;
    juce::String renamingFrom;

    JUCE_DECLARE_NON_COPYABLE (PageTabs)
};
} // namespace qn
