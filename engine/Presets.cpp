/*
 * Saves, lists, loads and deletes pad presets, each an XML file in presetDir. A preset holds the
 * path, gain and three switches of every pad that has a path, not the audio itself, and none of
 * the global parameters. Loading sets all pads: those the file names get its values, the others
 * are emptied and reset. Saving, loading and deleting all find the file through presetFile, so
 * they agree on how a name maps to it.
 */
#include "engine/AtomicFile.h"
#include "engine/LeadingInt.h"
#include "engine/Levels.h"
#include "engine/Processor.h"
#include "engine/XmlText.h"

#include <cmath>

namespace
{
const juce::String presetExtension (".qnvorrel");
const juce::String rootTag ("QNVorrelPreset");
const juce::String padTag ("Pad");

// "1", "t", "T", "y" or "Y" after leading white space is true; anything else is false.
bool readSwitch (const juce::XmlElement& pad, const char* attribute)
{
    const auto text = pad.getStringAttribute (attribute).trimStart();
    return text.isNotEmpty() && juce::String ("1tTyY").containsChar (text[0]);
}

// A missing gain is 0 dB. NaN and infinity are replaced here because clamping to a range later
// would not remove a NaN.
double readGain (const juce::XmlElement& pad)
{
    const auto gain = pad.getDoubleAttribute ("gain", 0.0);
    return std::isfinite (gain) ? gain : 0.0;
}
} // namespace

juce::StringArray PadsProcessor::presetNames() const
{
    juce::StringArray names;
    for (const auto& file : presetDir.findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
        names.add (file.getFileNameWithoutExtension());
    // Natural order puts "Set 2" before "Set 10".
    names.sortNatural();
    return names;
}

// Characters that file names can't hold are dropped: "A/B" is stored, and later listed, as "AB".
juce::File PadsProcessor::presetFile (const juce::String& name) const
{
    return presetDir.getChildFile (juce::File::createLegalFileName (name.trim()) + presetExtension);
}

PadsProcessor::PresetSave PadsProcessor::savePreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    if (name.isEmpty())
        return PresetSave::emptyName;
    if (juce::File::createLegalFileName (name).isEmpty())
        return PresetSave::nothingLegal;

    juce::XmlElement root (rootTag);
    root.setAttribute ("name", name);
    for (int k = 0; k < numPads; ++k)
    {
        // An empty pad's gain and switches are not kept; loadPreset resets a pad it finds no
        // element for. A missing pad still has its path and is saved.
        if (padPath[(size_t) k].isEmpty())
            continue;
        auto* pad = root.createNewChildElement (padTag);
        pad->setAttribute ("index", k + 1);
        pad->setAttribute ("file", padPath[(size_t) k]);
        pad->setAttribute ("gain", (double) gainParam[(size_t) k]->load());
        pad->setAttribute ("keep", qn::isOn (keepParam[(size_t) k]->load()) ? 1 : 0);
        pad->setAttribute ("loop", qn::isOn (loopParam[(size_t) k]->load()) ? 1 : 0);
        pad->setAttribute ("notrig", qn::isOn (notrigParam[(size_t) k]->load()) ? 1 : 0);
    }

    if (! presetDir.createDirectory())
        return PresetSave::failed;
    if (! qn::replaceFileAtomically (presetFile (name), root.toString()))
        return PresetSave::failed;

    // Set only once the file is written, so a failed save leaves the current preset's name as it
    // was.
    presetName = name;
    return PresetSave::saved;
}

bool PadsProcessor::loadPreset (const juce::String& name)
{
    juce::MemoryBlock bytes;
    presetFile (name).loadFileAsData (bytes);
    const auto xml = qn::parseXmlText (bytes.getData(), bytes.getSize());
    // No pad has been touched up to here, so a file that doesn't parse or has another root leaves
    // everything as it was.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return false;

    std::array<bool, numPads> seen {};
    for (const auto* pad : xml->getChildIterator())
    {
        if (! pad->getTagName().equalsIgnoreCase (padTag))
            continue;
        const auto index = qn::leadingInt (pad->getStringAttribute ("index"));
        if (index < 1 || index > numPads)
            continue;
        // The file counts pads from 1, the arrays from 0. If two elements name the same pad, the
        // later one wins.
        const auto k = index - 1;
        seen[(size_t) k] = true;

        const auto path = pad->getStringAttribute ("file");
        if (path.isEmpty())
            clearPad (k);
        // A pad that already holds this very file keeps it, and a voice playing on it goes on.
        else if ((path != padPath[(size_t) k] || padMissing[(size_t) k]) && ! loadPadFromPath (k, path))
            markPadMissing (k, path);

        // Applied even when the audio file was not found, so the pad's settings are in place while
        // it is marked missing.
        setPadParameters (k, (float) readGain (*pad), readSwitch (*pad, "keep"), readSwitch (*pad, "loop"),
                          readSwitch (*pad, "notrig"));
    }

    for (int k = 0; k < numPads; ++k)
    {
        if (seen[(size_t) k])
            continue;
        clearPad (k);
        setPadParameters (k, 0.0f, false, false, false);
    }

    presetName = name.trim();
    // Missing audio files do not make the load fail; they show only as missing pads.
    return true;
}

bool PadsProcessor::deletePreset (const juce::String& typedName)
{
    const auto name = typedName.trim();
    // The name must match a listed one exactly, including case.
    if (name.isEmpty() || ! presetNames().contains (name))
        return false;
    const auto file = presetFile (name);
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;
    if (presetName == name)
        presetName.clear();
    return true;
}

void PadsProcessor::setPadParameters (int pad, float gain, bool keep, bool loop, bool notrig)
{
    const std::pair<const char*, float> values[] = {
        { "gain", gain }, { "keep", keep ? 1.0f : 0.0f }, { "loop", loop ? 1.0f : 0.0f }, { "notrig", notrig ? 1.0f : 0.0f }
    };
    for (const auto& [prefix, value] : values)
    {
        if (auto* parameter = apvts.getParameter (pid (prefix, pad)))
        {
            // The gesture marks the change as a complete edit for hosts that record automation.
            parameter->beginChangeGesture();
            // The host takes values from 0 to 1: on a range of -36 to 12 dB without skew, 0 dB
            // becomes 0.75. convertTo0to1 also clamps a value outside the range.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            parameter->endChangeGesture();
        }
    }
}
