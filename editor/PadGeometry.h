#pragma once

#include <juce_graphics/juce_graphics.h>

#include "engine/pads/Sample.h"

// Where a pad's tile and its parts lie in the window, at 982 x 742. A pad of any page lies
// where its place on the page (0 to 15) does.
namespace qn::tiles
{
inline constexpr int height = 120;

inline juce::Rectangle<int> tile (int pad)
{
    const auto place = pad % padsPerPage;
    return { 198 + 142 * (place % 4), 76 + 130 * (place / 4), 132, height };
}

inline juce::Rectangle<int> clearBox (int pad)
{
    const auto t = tile (pad);
    return { t.getX() + 106, t.getY() + 3, 23, 23 };
}

inline juce::Rectangle<int> handleBox (int pad)
{
    const auto t = tile (pad);
    return { t.getX(), t.getY(), 44, 28 };
}

// The cap with the pad's key, in the tile's lower right corner.
inline juce::Rectangle<int> keyCap (int pad)
{
    const auto t = tile (pad);
    return { t.getX() + 109, t.getY() + height - 28, 16, 16 };
}

inline juce::Rectangle<float> outline (int pad)
{
    return tile (pad).reduced (1).toFloat();
}
} // namespace qn::tiles

// The page tabs above the tiles: eight tabs, then the previous and next page's arrows.
namespace qn::tabs
{
inline juce::Rectangle<int> strip()
{
    return { 198, 48, 558, 22 };
}

inline juce::Rectangle<int> tab (int page)
{
    return { 198 + 64 * page, 48, 60, 22 };
}

// -1 the previous page's, 1 the next's.
inline juce::Rectangle<int> arrow (int by)
{
    return { by < 0 ? 710 : 734, 48, 22, 22 };
}
} // namespace qn::tabs

// The window's other drawn parts, each drawn and repainted from the one place it is named.
namespace qn::window
{
// The selected pad's panel, on the right.
inline juce::Rectangle<int> panel()
{
    return { 772, 48, 202, 542 };
}

// The light that shows this player holds its trigger slot, beside the trigger switch.
inline juce::Rectangle<float> triggerDot()
{
    return { 952.0f, 628.0f, 9.0f, 9.0f };
}
} // namespace qn::window
