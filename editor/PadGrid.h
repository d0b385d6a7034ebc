#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

#include "editor/TileLook.h"
#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The tiles of the page shown: a click fires, fades or opens the chooser, the cross empties a pad,
// a pad dragged by its dots swaps or moves, files dropped or chosen load in the background, a
// preset file dropped opens. It
// spans the window beneath the panel and the strip, so that the tiles lie at the window's own
// places (PadGeometry.h) and the ghost of a dragged pad follows the pointer under them.
// Message thread.
class PadGrid : public juce::Component,
                public juce::FileDragAndDropTarget
{
public:
    using FilesChosen = std::function<void (const juce::Array<juce::URL>&)>;
    using OpenChooser = std::function<void (juce::FileChooser&, const juce::String& title, FilesChosen)>;

    // `openChooser` is read at each use, so that its owner may replace it meanwhile.
    PadGrid (PadsProcessor& p, const OpenChooser& openChooser);

    // The window's selection, which the tiles show; a click asks the window to change it.
    void setSelected (int pad) { selected = pad; }
    std::function<void (int pad)> onSelect;
    // Asked first on a press of a pad: true takes the press for something else (MIDI learn).
    std::function<bool (int pad)> takePress;
    // A press on a missing pad: the window offers its ways back (without it, the chooser opens).
    std::function<void (int pad)> onMissingPressed;
    // A preset file dropped on the tiles.
    std::function<void (const juce::File& preset)> onPresetDropped;
    // Asks the window to redraw an area given in the window's coordinates.
    std::function<void (juce::Rectangle<int>)> repaintInWindow;

    // Redraws the tiles that would look different from the last tick.
    void tick();
    // Opens the file chooser for `pad`; the chosen files arrive later.
    void browse (int pad);
    // The operator's clear of `pad`: refused with "Stop it first" on the tile while it sounds.
    void clear (int pad);
    // While LOCK is on: says "Locked" on the pad's tile, and true.
    bool refusedWhileLocked (int pad);
    // Whether any pad sounds: a single click then opens no dialog, so that none can cover the
    // show by accident (an empty pad is only selected; "Load..." opens the chooser).
    bool anyPadSounds() const;
    // Decodes the files in the background onto the pads from `firstPad` on; each pad that
    // receives one is selected as it arrives, while the user has not chosen another.
    void loadFiles (int firstPad, const juce::Array<juce::File>& files);
    // The processor's word that `pad` received a file of loadFiles.
    void followLoad (int pad);
    // The pad whose tile holds p, or -1.
    int padAt (juce::Point<int> p) const;

    // Where the pointer is and what it does, which the tiles show.
    struct Pointer
    {
        int dropHover = -1;
        int hoverClear = -1;
        int hoverHandle = -1;
        int dragFrom = -1;
        int dragOver = -1;
        bool dragging = false;
        juce::Point<int> dragPos;
    };
    Pointer& pointer() { return hand; }
    const TileLook& shownTile (int pad) const { return shownTiles[(size_t) pad]; }
    juce::FileChooser* currentChooser() const { return chooser.get(); }
    // Draws the pad's tile as it would show `view`.
    void paintTile (juce::Graphics& g, int pad, const PadView& view) { paintTile (g, pad, tileLook (pad, view)); }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    void select (int pad);
    void showNote (int pad, const juce::String& text);
    void loadChosenFiles (int pad, const juce::Array<juce::URL>& results);
    // The pads of the page the tiles show.
    struct PagePads
    {
        int first;
        struct Pad
        {
            int pad;
            int operator*() const { return pad; }
            Pad& operator++()
            {
                ++pad;
                return *this;
            }
            bool operator!= (const Pad& o) const { return pad != o.pad; }
        };
        Pad begin() const { return { first }; }
        Pad end() const { return { first + padsPerPage }; }
    };
    PagePads shownPads() const;
    TileLook tileLook (int pad, const PadView& view) const;
    // Whether the processor's blocks have stood still long enough to say so on a waiting pad.
    void watchOutput();
    void paintTile (juce::Graphics& g, int pad, const TileLook& look);
    void paintDragGhost (juce::Graphics& g);
    void repaintArea (juce::Rectangle<int> area);
    void repaintTile (int pad);
    bool hasContent (int pad) const;

    PadsProcessor& proc;
    const OpenChooser& openChooser;
    int selected = 0;
    // The page the tiles showed at the last tick.
    int shownPage = 0;
    Pointer hand;
    std::unique_ptr<juce::FileChooser> chooser;
    // What the last tick found on screen.
    std::array<TileLook, PadsProcessor::numPads> shownTiles;
    // The pads as the last tick read them, which every paint draws: a paint that read them
    // itself could draw a view the tick never compared (the processor gives the last view
    // again while a restore holds the pads), and leave it drawn.
    std::array<PadView, PadsProcessor::numPads> views;
    static constexpr juce::int64 doubleClickMs = 300;
    // The pad the last click fired, and when (the click's own time).
    struct ClickFired
    {
        int pad = -1;
        juce::int64 atMs = 0;
    } lastClickFired;
    // A word shown on a tile's info line for a moment ("Stop it first"), and until when.
    std::array<juce::String, PadsProcessor::numPads> notes;
    std::array<double, PadsProcessor::numPads> notesUntilMs {};
    // The selection the window's last load set, or -1: a pad that receives a file of it is
    // selected only while the user has not chosen another meanwhile.
    int loadSelection = -1;
    // The processor's block count at the last tick that saw it move, and when.
    uint64_t lastBlocks = 0;
    double lastBlocksMs = 0.0;
    bool outputAway = false;

    JUCE_DECLARE_NON_COPYABLE (PadGrid)
};
} // namespace qn
