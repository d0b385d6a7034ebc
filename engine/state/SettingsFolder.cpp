#include "engine/state/SettingsFolder.h"

#include <mutex>

namespace qn
{
namespace
{
const char* const makerFolder = "Quenlith";
const char* const presetsFolder = "Vorrel Presets";
const char* const windowSizeFile = "window-size.txt";

bool moveFile (const juce::File& old, const juce::File& target)
{
    // A target that exists wins, and the old file then stays and is not counted.
    if (target.exists() || ! target.getParentDirectory().createDirectory())
        return false;
    // The copy lies in the target's own folder, so the final rename does not cross file systems,
    // and the leading dot hides it while it is incomplete.
    const auto copy = target.getParentDirectory().getNonexistentChildFile ("." + target.getFileName(), ".moving", false);
    // JUCE's moveFileTo replaces an existing file, so the target is looked for again after the
    // copy, which may have taken a while.
    if (! old.copyFileTo (copy) || target.exists() || ! copy.moveFileTo (target))
    {
        copy.deleteFile();
        return false;
    }
    // The new file is complete by now, so the move counts even if the old one cannot be deleted.
    old.deleteFile();
    return true;
}
} // namespace

juce::File earlierLinuxSettingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile (makerFolder);
}

// The clean-up at the end goes from the innermost folder outwards, since deleting one may be what
// empties the next.
int moveSettings (const juce::File& from, const juce::File& to)
{
    int moved = 0;
    const auto oldPresets = from.getChildFile (presetsFolder);
    for (const auto& preset : oldPresets.findChildFiles (juce::File::findFiles, false, "*"))
        moved += moveFile (preset, to.getChildFile (presetsFolder).getChildFile (preset.getFileName())) ? 1 : 0;
    const auto oldSize = from.getChildFile (windowSizeFile);
    if (oldSize.existsAsFile())
        moved += moveFile (oldSize, to.getChildFile (windowSizeFile)) ? 1 : 0;

    // Only folders left empty go; "Application Support" may hold other programs' folders.
    for (const auto& folder : { oldPresets, from, from.getParentDirectory() })
        if (folder.isDirectory() && folder.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty())
            folder.deleteFile();
    return moved;
}

juce::File settingsFolder()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support")
        .getChildFile (makerFolder);
   #elif JUCE_LINUX || JUCE_BSD
    // The framework's "application data" folder on Linux ignores XDG_CONFIG_HOME. By the XDG
    // rule an unset, empty or relative value means ~/.config.
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto folder = (juce::File::isAbsolutePath (configHome) ? juce::File (configHome) : juce::File ("~/.config"))
                            .getChildFile (makerFolder);
    static std::once_flag moved;
    std::call_once (moved, [&folder]
    {
        if (earlierLinuxSettingsFolder().isDirectory())
            moveSettings (earlierLinuxSettingsFolder(), folder);
    });
    return folder;
   #elif JUCE_WINDOWS
    // %APPDATA% as the user's environment names it (the framework asks the shell, which
    // ignores it), the shell's answer when it is unset.
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    return (juce::File::isAbsolutePath (appData) ? juce::File (appData)
                                                 : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
        .getChildFile (makerFolder);
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile (makerFolder);
   #endif
}
} // namespace qn
