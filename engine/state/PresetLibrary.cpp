/*
 * Maps preset names to files in one folder and back, leaving the text format to presetText and
 * readPresetPads. Nothing is cached, so each call sees the folder as it is on disk.
 */
#include "engine/state/PresetLibrary.h"

#include "engine/state/AtomicFile.h"
#include "engine/state/SettingsFolder.h"

namespace qn
{
namespace
{
const juce::String presetExtension (presetFileExtension);
}

juce::File PresetLibrary::defaultFolder()
{
    return settingsFolder().getChildFile ("Vorrel Presets");
}

juce::StringArray PresetLibrary::names() const
{
    juce::StringArray result;
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
        result.add (f.getFileNameWithoutExtension());
    result.sortNatural();
    return result;
}

juce::File PresetLibrary::file (const juce::String& name) const
{
    // Characters that a file name cannot hold are dropped, so two names can share a file: "a/b"
    // and "ab" both give "ab.qnvorrel".
    return dir.getChildFile (juce::File::createLegalFileName (name.trim()) + presetExtension);
}

bool PresetLibrary::write (const juce::String& name, const std::vector<PresetPad>& pads) const
{
    return dir.createDirectory() && replaceFileAtomically (file (name), presetText (name, pads));
}

std::optional<std::vector<PresetPad>> PresetLibrary::read (const juce::String& name) const
{
    juce::MemoryBlock bytes;
    // A missing file leaves the block empty, and empty bytes are not a preset.
    file (name).loadFileAsData (bytes);
    return readPresetPads (bytes.getData(), bytes.getSize());
}

bool PresetLibrary::remove (const juce::String& name) const
{
    // The name must match a listed one exactly, before file() drops characters: "a/b" does not
    // delete "ab".
    if (! names().contains (name))
        return false;
    const auto f = file (name);
    return f.existsAsFile() && f.deleteFile();
}
} // namespace qn
