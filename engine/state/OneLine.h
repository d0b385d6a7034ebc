#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// A name as the show keeps it: one line of printable text, trimmed, at most `most`
// characters. A stored text may hold anything: one of megabytes is cut first, as no name needs
// more than a few times its room. Any thread.
inline juce::String oneLine (const juce::String& text, int most)
{
    juce::String clean;
    for (const auto c : text.substring (0, most * 4))
        if (c >= 0x20 && c != 0x7f)
            clean += juce::String::charToString (c);
    return clean.trim().substring (0, most).trim();
}
} // namespace qn
