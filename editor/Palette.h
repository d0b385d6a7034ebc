#pragma once

#include <juce_graphics/juce_graphics.h>

// The five colours of the window, its Look and its frame. A colour "with alpha" keeps its
// red, green and blue: kCyan.withAlpha ((juce::uint8) 0x29).
namespace qn
{
inline const juce::Colour kBg { 0xff10131c };
inline const juce::Colour kPanel { 0xff181d2a };
inline const juce::Colour kCyan { 0xff19f0d8 };
inline const juce::Colour kCream { 0xfff7ecd2 };
// What needs the user: a file not found.
inline const juce::Colour kOrange { 0xffff9f43 };
inline const juce::Colour kBlue { 0xff3d8bff };

// The pads' cue colours, 1 to 8: each bright enough to read as an outline and a band on the
// dark tiles, and apart from the playing cyan and the missing orange.
inline const juce::Colour kCueColours[] = { juce::Colour (0xffff5c7a), juce::Colour (0xffffc53d), juce::Colour (0xff7bd88f),
                                           juce::Colour (0xff5aa9ff), juce::Colour (0xffb48cff), juce::Colour (0xffff8fd0),
                                           juce::Colour (0xffe8e8e8), juce::Colour (0xffa0785a) };
inline const char* const kCueColourNames[] = { "Red", "Yellow", "Green", "Blue", "Violet", "Pink", "White", "Brown" };
// The flashing of a pad in its last seconds: the tile's fill.
inline const juce::Colour kWarning { 0xffff3b30 };
} // namespace qn
