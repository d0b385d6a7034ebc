#pragma once

#include <juce_graphics/juce_graphics.h>

namespace qn::test
{
// What zbar (a QR reader that shares nothing with libqrencode) reads in `picture`, as a phone's
// camera would; empty when it reads nothing.
juce::String readWithZbar (const juce::Image& picture);
} // namespace qn::test
