#include "editor/PadGrid.h"

#include "editor/Dialogs.h"
#include "editor/PadGeometry.h"
#include "engine/ParameterIds.h"

namespace qn
{
namespace
{
#if JUCE_LINUX
// FFmpeg's formats besides the listed ones.
const juce::String dragExtensions ("wav;aif;aiff;mp3;m4a;flac;ogg;caf;aac;opus;oga;webm;mka");
const juce::String chooserPatterns ("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.flac;*.ogg;*.caf;*.aac;*.opus;*.oga;*.webm;*.mka");
#elif JUCE_WINDOWS
// Media Foundation's formats in place of Core Audio's .caf.
const juce::String dragExtensions ("wav;aif;aiff;mp3;m4a;flac;ogg;mp4;aac;wma");
const juce::String chooserPatterns ("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.flac;*.ogg;*.mp4;*.aac;*.wma");
#else
const juce::String dragExtensions ("wav;aif;aiff;mp3;m4a;flac;ogg;caf");
const juce::String chooserPatterns ("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.flac;*.ogg;*.caf");
#endif
constexpr int dragThreshold = 7;
} // namespace

PadGrid::PadGrid (PadsProcessor& p, const OpenChooser& chooserOpener) : proc (p), openChooser (chooserOpener)
{
    shownPage = proc.show().pages().current();
    for (const auto pad : shownPads())
        views[(size_t) pad] = proc.show().padView (pad);
}

PadGrid::PagePads PadGrid::shownPads() const
{
    return PagePads { shownPage * padsPerPage };
}

void PadGrid::select (int pad)
{
    // Only a request: `selected` changes when the window answers with setSelected().
    if (onSelect)
        onSelect (pad);
}

bool PadGrid::hasContent (int pad) const
{
    return proc.show().padView (pad).hasContent();
}

void PadGrid::repaintArea (juce::Rectangle<int> area)
{
    if (repaintInWindow)
        repaintInWindow (area);
    else
        repaint (area);
}

void PadGrid::repaintTile (int pad)
{
    // A thick outline reaches half a pixel past the tile.
    if (pad >= 0 && pad < PadsProcessor::numPads && pad / padsPerPage == shownPage)
        repaintArea (qn::tiles::tile (pad).expanded (2));
}

void PadGrid::watchOutput()
{
    // A host asks for a block every few milliseconds, a slow one at least every 372 ms.
    constexpr double awayMs = 500.0;
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto blocks = proc.blocksPlayed();
    if (blocks != lastBlocks || lastBlocksMs == 0.0)
    {
        lastBlocks = blocks;
        lastBlocksMs = now;
    }
    outputAway = now - lastBlocksMs >= awayMs;
}

void PadGrid::tick()
{
    watchOutput();
    // Another page shown: every tile is drawn anew, whatever it showed when last on screen.
    if (const auto page = proc.show().pages().current(); page != shownPage)
    {
        shownPage = page;
        for (const auto pad : shownPads())
            shownTiles[(size_t) pad] = {};
        hand = {};
        repaintArea (getLocalBounds());
    }
    for (const auto pad : shownPads())
    {
        views[(size_t) pad] = proc.show().padView (pad);
        auto face = tileLook (pad, views[(size_t) pad]);
        if (face != shownTiles[(size_t) pad])
        {
            shownTiles[(size_t) pad] = std::move (face);
            repaintTile (pad);
        }
    }
}

int PadGrid::padAt (juce::Point<int> p) const
{
    for (const auto pad : shownPads())
        if (qn::tiles::tile (pad).contains (p))
            return pad;
    return -1;
}

void PadGrid::mouseMove (const juce::MouseEvent& e)
{
    int clear = -1;
    int handle = -1;
    for (const auto pad : shownPads())
    {
        if (! hasContent (pad))
            continue;
        if (qn::tiles::clearBox (pad).contains (e.getPosition()))
            clear = pad;
        if (qn::tiles::handleBox (pad).contains (e.getPosition()))
            handle = pad;
    }
    if (clear == hand.hoverClear && handle == hand.hoverHandle)
        return;
    for (const auto pad : { hand.hoverClear, hand.hoverHandle, clear, handle })
        repaintTile (pad);
    hand.hoverClear = clear;
    hand.hoverHandle = handle;
}

void PadGrid::mouseExit (const juce::MouseEvent&)
{
    if (hand.hoverClear < 0 && hand.hoverHandle < 0)
        return;
    repaintTile (hand.hoverClear);
    repaintTile (hand.hoverHandle);
    hand.hoverClear = -1;
    hand.hoverHandle = -1;
}

void PadGrid::mouseDown (const juce::MouseEvent& e)
{
    const auto pad = padAt (e.getPosition());
    if (pad < 0)
        return;
    select (pad);
    if (takePress && takePress (pad))
        return;

    const auto popupClick = e.mods.isPopupMenu();
    if (! hasContent (pad))
    {
        if (! popupClick && ! anyPadSounds())
            browse (pad);
        return;
    }
    if (qn::tiles::clearBox (pad).contains (e.getPosition()))
    {
        clear (pad);
        return;
    }
    if (qn::tiles::handleBox (pad).contains (e.getPosition()) || e.mods.isAltDown() || popupClick)
    {
        if (refusedWhileLocked (pad))
            return;
        hand.dragFrom = pad;
        return;
    }
    // A missing file is found again (a search, or the chooser) rather than played; while the
    // show sounds, the pad is only selected.
    if (proc.show().padView (pad).missing)
    {
        if (anyPadSounds() || refusedWhileLocked (pad))
            return;
        if (onMissingPressed)
            onMissingPressed (pad);
        else
            browse (pad);
    }
    else
    {
        // A double-click is one press: its second click, within 300 ms of a click that fired
        // the pad, would fade what it just started.
        const auto at = e.eventTime.toMilliseconds();
        if (pad == lastClickFired.pad && at - lastClickFired.atMs < doubleClickMs && at >= lastClickFired.atMs)
            return;
        lastClickFired = { pad, at };
        proc.commands().send (qn::ShowCommand::fire (pad));
    }
}

bool PadGrid::anyPadSounds() const
{
    for (int pad = 0; pad < PadsProcessor::numPads; ++pad)
        if (proc.show().padView (pad).playing)
            return true;
    return false;
}

void PadGrid::clear (int pad)
{
    if (pad < 0 || pad >= PadsProcessor::numPads)
        return;
    if (refusedWhileLocked (pad))
        return;
    if (proc.show().padView (pad).playing)
    {
        showNote (pad, "Stop it first");
        return;
    }
    proc.show().clearPadToDefaults (pad);
    repaintArea (getLocalBounds());
}

void PadGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (hand.dragFrom < 0)
        return;
    if (! hand.dragging)
    {
        // Measured in fractions of a pixel, then rounded: integer points would cut 6.7 to 6.
        if (juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) < dragThreshold)
            return;
        hand.dragging = true;
    }
    hand.dragPos = e.getPosition();
    // Becomes -1 between tiles or outside them, and a release there changes nothing.
    hand.dragOver = padAt (hand.dragPos);
    repaintArea (getLocalBounds());
}

void PadGrid::mouseUp (const juce::MouseEvent&)
{
    const auto from = hand.dragFrom;
    const auto to = hand.dragOver;
    if (hand.dragging && from >= 0 && to >= 0 && to != from)
    {
        proc.show().swapPads (from, to);
        proc.show().exchangeSettings (from, to);
        select (to);
    }
    hand.dragFrom = -1;
    hand.dragOver = -1;
    hand.dragging = false;
    repaintArea (getLocalBounds());
}

bool PadGrid::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One fitting file is enough to accept the whole drag.
    for (const auto& path : files)
        if (juce::File (path).hasFileExtension (dragExtensions) || juce::File (path).hasFileExtension (presetFileExtension))
            return true;
    return false;
}

void PadGrid::fileDragMove (const juce::StringArray&, int x, int y)
{
    hand.dropHover = padAt ({ x, y });
    repaintArea (getLocalBounds());
}

void PadGrid::fileDragExit (const juce::StringArray&)
{
    hand.dropHover = -1;
    repaintArea (getLocalBounds());
}

void PadGrid::filesDropped (const juce::StringArray& files, int x, int y)
{
    const auto first = padAt ({ x, y });
    hand.dropHover = -1;
    // A preset dropped anywhere opens as a set; the audio files beside it are left alone.
    for (const auto& path : files)
    {
        if (juce::File (path).hasFileExtension (presetFileExtension) && onPresetDropped)
        {
            onPresetDropped (juce::File (path));
            repaintArea (getLocalBounds());
            return;
        }
    }
    if (first >= 0 && ! refusedWhileLocked (first))
    {
        juce::Array<juce::File> dropped;
        for (const auto& path : files)
            dropped.add (juce::File (path));
        loadFiles (first, dropped);
    }
    repaintArea (getLocalBounds());
}

void PadGrid::loadFiles (int firstPad, const juce::Array<juce::File>& files)
{
    // Decoded in the background; each pad that receives a file is selected as it arrives.
    loadSelection = selected;
    proc.show().loadPadsInBackground (firstPad, files);
}

void PadGrid::followLoad (int pad)
{
    // Not under the user's hand: another pad chosen meanwhile, or a control being dragged.
    if (selected != loadSelection || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0)
        return;
    select (pad);
    // Moves the mark along so that the next file still finds it equal to the selection. Say files
    // go to pads 4 and 5 with pad 4 selected: the second arrival takes both to 5. Had the user
    // clicked pad 9 after the first, selected would be 9 against a mark of 4, and the second file
    // would leave it there.
    loadSelection = pad;
}

bool PadGrid::refusedWhileLocked (int pad)
{
    if (! proc.show().isLocked())
        return false;
    showNote (pad, "Locked");
    return true;
}

void PadGrid::showNote (int pad, const juce::String& text)
{
    if (pad < 0 || pad >= PadsProcessor::numPads)
        return;
    notes[(size_t) pad] = text;
    notesUntilMs[(size_t) pad] = juce::Time::getMillisecondCounterHiRes() + 2500.0;
    repaintTile (pad);
}

void PadGrid::browse (int pad)
{
    if (refusedWhileLocked (pad))
        return;
    const auto title = "Choose an audio file for pad " + juce::String (pad % padsPerPage + 1);
    auto replacement = std::make_unique<juce::FileChooser> (title, chooserFolder(), chooserPatterns, true);
    // Destroying the previous chooser drops its callback: an earlier dialog cannot deliver.
    std::swap (chooser, replacement);
    replacement.reset();

    const auto* current = chooser.get();
    openChooser (*chooser, title, [grid = juce::Component::SafePointer<PadGrid> (this), current, pad] (
                               const juce::Array<juce::URL>& results)
                 {
                     if (grid != nullptr && grid->chooser.get() == current)
                         grid->loadChosenFiles (pad, results);
                 });
}

void PadGrid::loadChosenFiles (int pad, const juce::Array<juce::URL>& results)
{
    // LOCK may have been switched on while the chooser was open.
    if (refusedWhileLocked (pad))
        return;
    juce::Array<juce::File> files;
    for (const auto& url : results)
    {
        if (! url.isLocalFile())
            continue;
        const auto file = url.getLocalFile();
        if (file.existsAsFile())
            files.add (file);
    }
    loadFiles (pad, files);
}
} // namespace qn
