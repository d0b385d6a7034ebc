#include "engine/state/PathNames.h"

namespace qn
{
namespace
{
bool looksLikeWindowsPath (const juce::String& path)
{
    const auto driveLetter = path.length() >= 3 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':'
                             && (path[2] == '\\' || path[2] == '/');
    return driveLetter || path.startsWith ("\\\\");
}
} // namespace

juce::String fileNameOfPath (const juce::String& path)
{
    const auto backslashSeparates = juce::File::getSeparatorChar() == '\\' || looksLikeWindowsPath (path);
    const auto cut = juce::jmax (path.lastIndexOfChar ('/'), backslashSeparates ? path.lastIndexOfChar ('\\') : -1);
    return path.substring (cut + 1);
}

juce::String fileStemOfPath (const juce::String& path)
{
    const auto name = fileNameOfPath (path);
    const auto dot = name.lastIndexOfChar ('.');
    return dot > 0 ? name.substring (0, dot) : name;
}
} // namespace qn
