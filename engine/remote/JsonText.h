#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace qn
{
// `value` as JSON that a browser's JSON.parse and every other strict reader take. The
// framework's own writer puts U+0007 as "\a", which only the framework reads back: a file
// name holding one would stop the page. In strings, the characters JSON has a short escape
// for are written with it (\" \\ \b \f \n \r \t), every other control character and
// everything past ASCII as \uXXXX (a pair of them past U+FFFF): the text is plain ASCII,
// whatever the names hold. Numbers are written as the framework writes them; what JSON cannot
// hold (a number that is not finite, undefined, a method, binary data) is null. Objects are
// DynamicObjects. Any thread.
std::string jsonText (const juce::var& value);
} // namespace qn
