#pragma once

#include <juce_graphics/juce_graphics.h>

// Where a pad's tile and its parts lie in the window, at 982 x 742.
namespace qn::tiles
{
inline juce::Rectangle<int> tile (int pad)
{
    return { 198 + 142 * (pad % 4), 48 + 138 * (pad / 4), 132, 128 };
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
    return { t.getX() + 109, t.getY() + 100, 16, 16 };
}

inline juce::Rectangle<float> outline (int pad)
{
    return tile (pad).reduced (1).toFloat();
}
} // namespace qn::tiles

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
