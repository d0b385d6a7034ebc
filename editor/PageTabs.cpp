#include "editor/PageTabs.h"

#include "editor/PadGeometry.h"
#include "editor/Palette.h"

namespace qn
{
PageTabs::PageTabs (PadsProcessor& p) : proc (p)
{
    look = lookNow();
    addChildComponent (nameEditor);
    nameEditor.setFont (juce::Font (12.0f));
    nameEditor.setJustification (juce::Justification::centred);
    nameEditor.setInputRestrictions (Pages::maxName);
    nameEditor.onReturnKey = [this] { finishRename (true); };
    nameEditor.onEscapeKey = [this] { finishRename (false); };
    // Leaving the field keeps a name typed, and writes nothing back otherwise (a session may
    // have named the page meanwhile).
    nameEditor.onFocusLost = [this] { finishRename (nameEditor.getText() != renamingFrom); };
}

PageTabs::Look PageTabs::lookNow() const
{
    Look now;
    const auto& pages = proc.show().pages();
    now.current = pages.current();
    for (int page = 0; page < numPages; ++page)
    {
        now.names[(size_t) page] = pages.shownName (page);
        now.sounding[(size_t) page] = proc.show().pageSounds (page);
    }
    return now;
}

void PageTabs::redraw()
{
    if (repaintInWindow)
        repaintInWindow (tabs::strip().expanded (2));
    else
        repaint (tabs::strip().expanded (2));
}

void PageTabs::tick()
{
    if (auto now = lookNow(); ! (now == look))
    {
        look = std::move (now);
        redraw();
    }
}

bool PageTabs::hitTest (int x, int y)
{
    return tabs::strip().contains (x, y) || (nameEditor.isVisible() && nameEditor.getBounds().contains (x, y));
}

void PageTabs::paint (juce::Graphics& g)
{
    for (int page = 0; page < numPages; ++page)
    {
        const auto box = tabs::tab (page).toFloat();
        const auto isCurrent = page == look.current;
        g.setColour (isCurrent ? kCyan.withAlpha ((juce::uint8) 0x33) : kPanel);
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (isCurrent ? kCyan : kCyan.withAlpha ((juce::uint8) 0x40));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, isCurrent ? 1.5f : 1.0f);
        g.setColour (isCurrent ? kCream : kCream.withAlpha ((juce::uint8) 0x99));
        g.setFont (juce::Font (12.0f, isCurrent ? juce::Font::bold : juce::Font::plain));
        const auto textBox = box.toNearestInt().reduced (look.sounding[(size_t) page] ? 12 : 4, 0);
        g.drawFittedText (look.names[(size_t) page], textBox, juce::Justification::centred, 1, 0.8f);
        if (look.sounding[(size_t) page])
        {
            // The mark of a page that sounds, in the tile's playing colour.
            g.setColour (kCyan);
            g.fillEllipse (box.getX() + 5.0f, box.getY() + 8.0f, 6.0f, 6.0f);
        }
    }
    for (const auto by : { -1, 1 })
    {
        const auto box = tabs::arrow (by).toFloat();
        g.setColour (kPanel);
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (kCyan.withAlpha ((juce::uint8) 0x40));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);
        juce::Path arrow;
        const auto c = box.getCentre();
        arrow.addTriangle (c.x + 3.0f * (float) -by, c.y - 5.0f, c.x + 3.0f * (float) -by, c.y + 5.0f, c.x + 4.0f * (float) by, c.y);
        g.setColour (kCream.withAlpha ((juce::uint8) 0xb3));
        g.fillPath (arrow);
    }
}

void PageTabs::mouseDown (const juce::MouseEvent& e)
{
    const auto at = e.getPosition();
    for (const auto by : { -1, 1 })
    {
        if (! tabs::arrow (by).contains (at))
            continue;
        if (takePress && takePress (by < 0 ? midiTarget::previousPage : midiTarget::nextPage))
            return;
        proc.commands().send (ShowCommand::pageStep (by));
        tick();
        if (onPageShown)
            onPageShown();
        return;
    }
    for (int page = 0; page < numPages; ++page)
    {
        if (! tabs::tab (page).contains (at))
            continue;
        if (takePress && takePress (midiTarget::firstPage + page))
            return;
        proc.commands().send (ShowCommand::page (page));
        tick();
        if (onPageShown)
            onPageShown();
        return;
    }
}

void PageTabs::mouseDoubleClick (const juce::MouseEvent& e)
{
    for (int page = 0; page < numPages; ++page)
        if (tabs::tab (page).contains (e.getPosition()))
            rename (page);
}

void PageTabs::rename (int page)
{
    if (page < 0 || page >= numPages)
        return;
    renaming = page;
    nameEditor.setBounds (tabs::tab (page));
    renamingFrom = proc.show().pages().givenName (page);
    nameEditor.setText (renamingFrom, juce::dontSendNotification);
    nameEditor.setVisible (true);
    nameEditor.selectAll();
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
}

void PageTabs::finishRename (bool keep)
{
    if (renaming < 0)
        return;
    const auto page = std::exchange (renaming, -1);
    if (keep)
        proc.show().pages().rename (page, nameEditor.getText());
    nameEditor.setVisible (false);
    tick();
    redraw();
}
} // namespace qn
