#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

#include "engine/state/PresetFile.h"

namespace qn
{
// The folder of preset files that every instance shares. Message thread.
class PresetLibrary
{
public:
    // "Vorrel Presets" in the user's application data.
    static juce::File defaultFolder();

    explicit PresetLibrary (juce::File presetFolder) : dir (std::move (presetFolder)) {}

    const juce::File& folder() const noexcept { return dir; }
    void setFolder (const juce::File& presetFolder) { dir = presetFolder; }

    // The presets' names, in natural order.
    juce::StringArray names() const;
    // Where the preset of this (trimmed) name is kept.
    juce::File file (const juce::String& name) const;
    // Writes the preset whole or not at all; false when the folder or file cannot be written.
    bool write (const juce::String& name, const std::vector<PresetPad>& pads) const;
    std::optional<std::vector<PresetPad>> read (const juce::String& name) const;
    // Deletes the named preset when it is one of names(); true when it was deleted.
    bool remove (const juce::String& name) const;

private:
    juce::File dir;
};
} // namespace qn
