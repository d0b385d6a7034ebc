#include "editor/PadGeometry.h"
#include "editor/PadKeys.h"
#include "editor/PadGrid.h"
#include "editor/Palette.h"
#include "editor/TimeLabel.h"

#include <cmath>

namespace qn
{
namespace
{

juce::Colour alpha (juce::Colour colour, int alphaByte)
{
    return colour.withAlpha ((juce::uint8) alphaByte);
}

juce::Font plain (float height)
{
    return juce::Font (height);
}

juce::String loadingText (int percent)
{
    return "Loading " + juce::String (percent) + " %";
}

juce::Font bold (float height)
{
    return juce::Font (height, juce::Font::bold);
}
} // namespace

void PadGrid::paint (juce::Graphics& g)
{
    for (const auto pad : shownPads())
        paintTile (g, pad, tileLook (pad, views[(size_t) pad]));
    paintDragGhost (g);
}

TileLook PadGrid::tileLook (int pad, const qn::PadView& view) const
{
    TileLook face;
    face.name = view.shownName();
    face.colour = view.colour;
    // Lit in the first half of each second: the flash follows the clock, not the tick.
    face.warningLit = view.ending && std::fmod (juce::Time::getMillisecondCounterHiRes(), 1000.0) < 500.0;
    face.missing = view.missing;
    face.searching = view.searching;
    face.playing = view.playing;
    if (view.playing)
        face.barWidth = juce::roundToInt (132.0f * juce::jlimit (0.0f, 1.0f, view.progress));
    if (view.name.isNotEmpty() && ! view.missing)
    {
        // Read through the raw values: the tick asks for every pad twenty times a second.
        const auto controls = proc.values().pad (pad);
        face.info = qn::timeLabel (view.seconds, view.playing, view.progress);
        // What was asked of the pad waits for audio blocks that do not come.
        if (view.waiting && outputAway)
            face.info = "Output away";
        else if (view.diskTooSlow)
            face.info = "Disk too slow";
        if (juce::Time::getMillisecondCounterHiRes() < notesUntilMs[(size_t) pad])
            face.info = notes[(size_t) pad];
        if (controls.keep)
            face.info << "   KEEP";
        if (controls.loop)
            face.info << "   LOOP";
        if (controls.noTrigger)
            face.info << "   NO TRIG";
    }
    else if (juce::Time::getMillisecondCounterHiRes() < notesUntilMs[(size_t) pad])
    {
        // A word for an empty or missing pad ("Locked") takes the place of its hint.
        face.info = notes[(size_t) pad];
    }
    if (view.loading >= 0.0f)
        face.loadingPercent = juce::jlimit (0, 100, (int) std::floor (view.loading * 100.0f));
    face.selected = pad == selected;
    face.gripBright = pad == hand.hoverHandle || pad == hand.dragFrom;
    face.clearHovered = pad == hand.hoverClear;
    face.dropHovered = pad == hand.dropHover;
    face.dragSource = hand.dragging && pad == hand.dragFrom;
    face.dragTarget = hand.dragging && pad == hand.dragOver && pad != hand.dragFrom;
    if (proc.keysPlayPads())
        face.key = qn::padKeyLabel (pad % padsPerPage);
    return face;
}

void PadGrid::paintTile (juce::Graphics& g, int pad, const TileLook& face)
{
    const auto playing = face.playing;
    const auto& name = face.name;
    const auto missing = face.missing;
    const auto tile = qn::tiles::tile (pad);
    const auto tileF = tile.toFloat();
    const auto x = tileF.getX();
    const auto y = tileF.getY();

    g.setColour (face.warningLit ? alpha (qn::kWarning, 0x73) : playing ? alpha (qn::kCyan, 0x29) : qn::kPanel);
    g.fillRoundedRectangle (tileF, 8.0f);

    if (face.colour >= 1 && face.colour <= (int) std::size (qn::kCueColours))
    {
        // The cue's colour: a band along the tile's left edge.
        g.setColour (qn::kCueColours[face.colour - 1]);
        g.fillRoundedRectangle (x + 3.0f, y + 28.0f, 4.0f, (float) qn::tiles::height - 56.0f, 2.0f);
    }

    if (playing)
    {
        g.setColour (alpha (qn::kCyan, 0x8c));
        g.fillRoundedRectangle (x, y + (float) qn::tiles::height - 6.0f, (float) face.barWidth, 6.0f, 3.0f);
    }

    const auto isSelected = face.selected;
    if (isSelected)
        g.setColour (qn::kCream);
    else if (playing)
        g.setColour (qn::kCyan);
    else
        g.setColour (alpha (qn::kCyan, name.isNotEmpty() ? 0x80 : 0x2e));
    g.drawRoundedRectangle (qn::tiles::outline (pad), 8.0f, isSelected ? 2.5f : 1.5f);

    g.setColour (alpha (qn::kCream, 0x8c));
    g.setFont (plain (12.0f));
    g.drawText (juce::String (pad % padsPerPage + 1), tile.getX() + 9, tile.getY() + 6, 114, qn::tiles::height - 12,
                juce::Justification::topLeft, true);

    const juce::Rectangle<int> nameBox (tile.getX() + 8, tile.getY() + 22, 116, qn::tiles::height - 44);
    if (name.isNotEmpty() || missing)
    {
        g.setColour (alpha (qn::kCream, face.gripBright ? 0xf2 : 0x66));
        for (const auto dx : { 26.0f, 31.0f })
            for (const auto dy : { 8.0f, 12.5f, 17.0f })
                g.fillEllipse (x + dx, y + dy, 2.4f, 2.4f);

        if (missing)
        {
            g.setColour (qn::kOrange);
            g.setFont (plain (12.5f));
            g.drawFittedText ((face.searching ? "Searching for:\n" : "File not found:\n") + name, nameBox,
                              juce::Justification::centred, 3);
            if (face.info.isNotEmpty())
            {
                g.setColour (alpha (qn::kCream, 0x99));
                g.setFont (plain (11.5f));
                g.drawText (face.info, tile.getX() + 9, tile.getY() + 9, 114, qn::tiles::height - 18,
                            juce::Justification::bottomLeft, true);
            }
        }
        else
        {
            g.setColour (qn::kCream);
            g.setFont (plain (14.5f));
            g.drawFittedText (name, nameBox, juce::Justification::centred, 3);

            g.setColour (alpha (qn::kCream, 0x99));
            g.setFont (plain (11.5f));
            const auto info = face.loadingPercent >= 0 ? loadingText (face.loadingPercent) : face.info;
            // Clear of the key's cap in the corner.
            g.drawText (info, tile.getX() + 9, tile.getY() + 9, face.key.isEmpty() ? 114 : 94, qn::tiles::height - 18,
                        juce::Justification::bottomLeft, true);
        }

        g.setColour (qn::kCream.withAlpha (face.clearHovered ? 1.0f : 0.45f));
        g.drawLine (x + 112.5f, y + 9.5f, x + 122.5f, y + 19.5f, 1.8f);
        g.drawLine (x + 122.5f, y + 9.5f, x + 112.5f, y + 19.5f, 1.8f);
    }
    else
    {
        g.setColour (alpha (qn::kCream, 0x47));
        g.setFont (plain (12.5f));
        const auto text = face.loadingPercent >= 0 ? loadingText (face.loadingPercent)
                          : face.dropHovered         ? juce::String ("Drop here")
                          : face.info.isNotEmpty()   ? face.info
                                                     : juce::String ("Drop audio\nor click");
        g.drawFittedText (text, nameBox, juce::Justification::centred, 2);
    }

    if (face.key.isNotEmpty())
    {
        const auto cap = qn::tiles::keyCap (pad).toFloat();
        g.setColour (alpha (qn::kCream, 0x4d));
        g.drawRoundedRectangle (cap.reduced (0.5f), 3.0f, 1.0f);
        g.setColour (alpha (qn::kCream, 0xa6));
        g.setFont (bold (10.5f));
        g.drawText (face.key, cap, juce::Justification::centred, false);
    }

    if (face.loadingPercent >= 0)
    {
        // Along the tile's top edge, clear of the playing bar: the old file plays on meanwhile.
        g.setColour (alpha (qn::kCream, 0x26));
        g.fillRoundedRectangle (x + 10.0f, y + 2.5f, 112.0f, 2.5f, 1.25f);
        g.setColour (alpha (qn::kCream, 0xb3));
        g.fillRoundedRectangle (x + 10.0f, y + 2.5f, 112.0f * (float) face.loadingPercent / 100.0f, 2.5f, 1.25f);
    }

    if (face.dropHovered)
    {
        g.setColour (qn::kCyan);
        g.drawRoundedRectangle (qn::tiles::outline (pad), 8.0f, 3.0f);
    }

    if (face.dragSource)
    {
        g.setColour (alpha (qn::kBg, 0x8c));
        g.fillRoundedRectangle (tileF, 8.0f);
    }
    else if (face.dragTarget)
    {
        g.setColour (alpha (qn::kCyan, 0x2e));
        g.fillRoundedRectangle (tileF, 8.0f);
        g.setColour (qn::kCyan);
        g.drawRoundedRectangle (qn::tiles::outline (pad), 8.0f, 3.0f);
        g.setFont (bold (12.5f));
        g.drawText (name.isNotEmpty() || missing ? "SWAP" : "MOVE HERE", tile.getX() + 8, tile.getY() + 8, 116,
                    qn::tiles::height - 16,
                    juce::Justification::centredBottom, true);
    }
}

void PadGrid::paintDragGhost (juce::Graphics& g)
{
    if (! hand.dragging || hand.dragFrom < 0)
        return;
    const juce::Rectangle<float> box ((float) hand.dragPos.x + 10.0f, (float) hand.dragPos.y + 6.0f, 150.0f, 24.0f);
    g.setColour (qn::kPanel);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (qn::kCyan);
    g.drawRoundedRectangle (box, 6.0f, 1.5f);
    g.setColour (qn::kCream);
    g.setFont (plain (12.5f));
    g.drawText (proc.show().padView (hand.dragFrom).name, hand.dragPos.x + 18, hand.dragPos.y + 6, 134, 24,
                juce::Justification::centredLeft, true);
}
} // namespace qn
