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
} // namespace qn
