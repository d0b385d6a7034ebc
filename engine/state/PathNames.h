#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// The file name a stored path ends with, whichever system stored it. A session or preset
// saved on macOS or Linux names "/Users/.../a.wav", one saved on Windows "C:\...\a.wav", and
// shows move between them: a missing pad is shown, and searched for, by that name. A "/"
// separates everywhere; a "\" only on Windows, or in a path that begins as Windows paths do
// (elsewhere it may be part of a name). Any thread.
juce::String fileNameOfPath (const juce::String& path);
// The same without its extension (the part from the last dot, unless the name starts there).
juce::String fileStemOfPath (const juce::String& path);
} // namespace qn
