#include "engine/state/PlainFile.h"

#include <filesystem>

namespace qn
{
bool isPlainFile (const juce::File& file)
{
    std::error_code error;
#if JUCE_WINDOWS
    const std::filesystem::path path (file.getFullPathName().toWideCharPointer());
#else
    const std::filesystem::path path (file.getFullPathName().toStdString());
#endif
    return std::filesystem::is_regular_file (path, error);
}
} // namespace qn
