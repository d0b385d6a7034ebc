#include "editor/PadGeometry.h"
#include "editor/PadsEditor.h"

namespace qn
{
void PadsEditor::parentHierarchyChanged()
{
    ticker.followScreen();
}

void PadsEditor::tick()
{
    strip.tick();
    presets.tick();
    panel.tick();
    repaintWhatChanged();
}

void PadsEditor::repaintArea (juce::Rectangle<int> area)
{
    repaint (area);
    if (onRepaintArea)
        onRepaintArea (area);
}

void PadsEditor::repaintTile (int pad)
{
    // A thick outline reaches half a pixel past the tile.
    if (pad >= 0 && pad < PadsProcessor::numPads)
        repaintArea (qn::tiles::tile (pad).expanded (2));
}

void PadsEditor::repaintWhatChanged()
{
    for (int pad = 0; pad < PadsProcessor::numPads; ++pad)
    {
        auto face = tileLook (pad, proc.padView (pad));
        if (face != shownTiles[(size_t) pad])
        {
            shownTiles[(size_t) pad] = std::move (face);
            repaintTile (pad);
        }
    }
}
} // namespace qn
