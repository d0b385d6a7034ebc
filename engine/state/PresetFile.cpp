#include "engine/state/PresetFile.h"

#include "engine/pads/Sample.h"
#include "engine/state/LeadingInt.h"
#include "engine/state/LoudnessFields.h"
#include "engine/state/XmlText.h"

#include <cmath>

namespace qn
{
namespace
{
const juce::String rootTag ("QNVorrelPreset");
const juce::String padTag ("Pad");

// "1", "t", "T", "y" or "Y" after leading white space is true; anything else is false.
bool readSwitch (const juce::XmlElement& pad, const char* attribute)
{
    const auto text = pad.getStringAttribute (attribute).trimStart();
    return text.isNotEmpty() && juce::String ("1tTyY").containsChar (text[0]);
}

double readGain (const juce::XmlElement& pad)
{
    const auto gain = pad.getDoubleAttribute ("gain", 0.0);
    // A gain that is infinite or not a number falls back to 0, the same as a missing one.
    return std::isfinite (gain) ? gain : 0.0;
}
} // namespace

juce::String presetText (const juce::String& name, const std::vector<PresetPad>& pads)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("name", name);
    for (const auto& p : pads)
    {
        auto* pad = root.createNewChildElement (padTag);
        pad->setAttribute ("index", p.pad + 1);
        pad->setAttribute ("file", p.file);
        pad->setAttribute ("gain", (double) p.gainDb);
        pad->setAttribute ("keep", p.keep ? 1 : 0);
        pad->setAttribute ("loop", p.loop ? 1 : 0);
        pad->setAttribute ("notrig", p.noTrigger ? 1 : 0);
        if (p.loudness.has_value())
            for (const auto& [field, text] : loudnessFields (*p.loudness))
                if (text.isNotEmpty())
                    pad->setAttribute (field, text);
        if (p.print.has_value())
            pad->setAttribute ("fingerprint", fingerprintText (*p.print));
        for (const auto& [field, text] : cueFields (p.cue))
            if (text.isNotEmpty())
                pad->setAttribute (field, text);
    }
    return root.toString();
}

std::optional<std::vector<PresetPad>> readPresetPads (const void* data, size_t size)
{
    const auto xml = parseXmlText (data, size);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return std::nullopt;

    std::vector<PresetPad> pads;
    for (const auto* pad : xml->getChildIterator())
    {
        if (! pad->getTagName().equalsIgnoreCase (padTag))
            continue;
        const auto index = leadingInt (pad->getStringAttribute ("index"));
        if (index < 1 || index > numPads)
            continue;
        pads.push_back ({ index - 1, pad->getStringAttribute ("file"), (float) readGain (*pad), readSwitch (*pad, "keep"),
                          readSwitch (*pad, "loop"), readSwitch (*pad, "notrig"),
                          readLoudnessFields ([pad] (const char* name) { return pad->getStringAttribute (name); }),
                          readFingerprint (pad->getStringAttribute ("fingerprint")),
                          readCueFields ([pad] (const char* name) { return pad->getStringAttribute (name); }) });
    }
    return pads;
}

juce::String presetPadPath (const juce::String& file, const juce::File& presetFolder)
{
    // An empty name must stay empty, since resolving it would give the preset folder itself.
    if (file.isEmpty() || juce::File::isAbsolutePath (file))
        return file;
    // "kick.wav" beside a preset in /sets becomes "/sets/kick.wav".
    return presetFolder.getChildFile (file).getFullPathName();
}
} // namespace qn
