#include "engine/show/Show.h"

#include "engine/ParameterIds.h"
#include "engine/state/CueFields.h"
#include "engine/state/LeadingInt.h"
#include "engine/state/LoudnessFields.h"
#include "engine/state/SessionBlob.h"

namespace qn
{
// The show's part of the session the host keeps: each pad's file, its print and measured
// loudness, the levels and switches of the pads past page 1, the page shown and the pages'
// names, the preset's name and where the show's folders were found to have moved. Page 1's
// pads keep the keys they always had, so that a release of sixteen pads opens page 1 intact.

namespace
{
const juce::Identifier presetProperty ("preset");
// Where an opened preset file came from, when not from the presets' folder.
const juce::Identifier presetSourceProperty ("presetfrom");
const juce::Identifier pageProperty ("page");
const juce::Identifier endWarningProperty ("endwarn");
const juce::Identifier lockProperty ("lock");

// The keys of a pad past page 1's settings; page 1's are the host's parameters.
constexpr const char* unhostedFields[] = { "gain", "keep", "loop", "notrig" };

juce::Identifier fileProperty (int pad)
{
    return pid ("file", pad);
}

juce::Identifier printProperty (int pad)
{
    return pid ("fingerprint", pad);
}

juce::Identifier pageNameProperty (int page)
{
    return pid ("pagename", page);
}

juce::Identifier moveFromProperty (int index)
{
    return pid ("movefrom", index);
}

juce::Identifier moveToProperty (int index)
{
    return pid ("moveto", index);
}
} // namespace

void Show::saveTo (juce::ValueTree& state) const
{
    const juce::ScopedLock hold (padsLock);
    for (int k = 0; k < numPads; ++k)
    {
        state.setProperty (fileProperty (k), padPath (k), nullptr);
        if (const auto print = padPrint (k))
            state.setProperty (printProperty (k), fingerprintText (*print), nullptr);
        else
            state.removeProperty (printProperty (k), nullptr);
        // Written or removed for every pad: the tree may still hold a restored session's.
        const auto loudness = padLoudness (k);
        for (const auto& [name, text] : loudnessFields (loudness.value_or (StoredLoudness {})))
        {
            if (loudness.has_value() && text.isNotEmpty())
                state.setProperty (pid (name, k), text, nullptr);
            else
                state.removeProperty (pid (name, k), nullptr);
        }
    }
    for (int k = hostedPads; k < numPads; ++k)
    {
        const auto c = settings.controls (k);
        const bool isDefault = c.gainDb == 0.0f && ! c.keep && ! c.loop && ! c.noTrigger;
        const juce::var values[] = { c.gainDb, c.keep ? 1 : 0, c.loop ? 1 : 0, c.noTrigger ? 1 : 0 };
        for (size_t f = 0; f < std::size (unhostedFields); ++f)
        {
            if (isDefault)
                state.removeProperty (pid (unhostedFields[f], k), nullptr);
            else
                state.setProperty (pid (unhostedFields[f], k), values[f], nullptr);
        }
    }
    for (int k = 0; k < numPads; ++k)
        for (const auto& [name, text] : cueFields (cue (k)))
        {
            if (text.isNotEmpty())
                state.setProperty (pid (name, k), text, nullptr);
            else
                state.removeProperty (pid (name, k), nullptr);
        }
    state.setProperty (endWarningProperty, endWarning.load(), nullptr);
    state.setProperty (lockProperty, locked.load() ? 1 : 0, nullptr);
    state.setProperty (pageProperty, showPages.current() + 1, nullptr);
    for (int page = 0; page < numPages; ++page)
    {
        if (const auto name = showPages.givenName (page); name.isNotEmpty())
            state.setProperty (pageNameProperty (page), name, nullptr);
        else
            state.removeProperty (pageNameProperty (page), nullptr);
    }
    state.setProperty (presetProperty, currentPreset, nullptr);
    if (currentPresetSource.isNotEmpty())
        state.setProperty (presetSourceProperty, currentPresetSource, nullptr);
    else
        state.removeProperty (presetSourceProperty, nullptr);
    for (int i = 0; i < FolderMoves::most; ++i)
    {
        const auto& list = moves.list();
        if (i < (int) list.size())
        {
            state.setProperty (moveFromProperty (i), list[(size_t) i].from, nullptr);
            state.setProperty (moveToProperty (i), list[(size_t) i].to, nullptr);
        }
        else
        {
            state.removeProperty (moveFromProperty (i), nullptr);
            state.removeProperty (moveToProperty (i), nullptr);
        }
    }
}

void Show::restoreFrom (const juce::ValueTree& tree)
{
    // The session's files replace whatever the window was still loading.
    const juce::ScopedLock hold (padsLock);
    loader.cancelAll();
    currentPreset = tree.getProperty (presetProperty).toString();
    currentPresetSource = tree.getProperty (presetSourceProperty).toString();

    // Moves the session learnt join the ones known here (each is only a place to look, and
    // a file found there must have its print), oldest first so that the latest stays first;
    // only pairs of full paths.
    for (int i = FolderMoves::most - 1; i >= 0; --i)
    {
        const auto from = tree.getProperty (moveFromProperty (i)).toString();
        const auto to = tree.getProperty (moveToProperty (i)).toString();
        if (juce::File::isAbsolutePath (from) && juce::File::isAbsolutePath (to) && from != to)
            moves.learn ({ from, to });
    }

    // A session of sixteen pads leaves the others at a new show's settings, on page 1.
    const auto isOn = [&tree] (const juce::String& key) { return tree.getProperty (key).toString().trim() == "1"; };
    for (int k = hostedPads; k < numPads; ++k)
        settings.change (k, { (float) tree.getProperty (pid ("gain", k)).toString().getFloatValue(), isOn (pid ("keep", k)),
                              isOn (pid ("loop", k)), isOn (pid ("notrig", k)) });
    for (int k = 0; k < numPads; ++k)
        setCue (k, readCueFields ([&tree, k] (const char* name) { return tree.getProperty (pid (name, k)).toString(); }));
    // A session saved before the setting existed warns at the default; anything but a whole
    // number of seconds in range does too.
    const auto warning = tree.getProperty (endWarningProperty).toString().trim();
    endWarning.store (warning.isNotEmpty() && warning.length() <= 3 && warning.containsOnly ("0123456789")
                          ? juce::jmin (mostEndWarning, warning.getIntValue())
                          : defaultEndWarning);
    locked.store (tree.getProperty (lockProperty).toString().trim() == "1");
    const auto page = leadingInt (tree.getProperty (pageProperty).toString());
    showPages.select (page >= 1 && page <= numPages ? page - 1 : 0);
    for (int p = 0; p < numPages; ++p)
        showPages.rename (p, tree.getProperty (pageNameProperty (p)).toString());

    std::vector<int> notFound;
    juce::StringArray folders;
    for (int k = 0; k < numPads; ++k)
    {
        const auto path = tree.getProperty (fileProperty (k)).toString();
        if (path.isEmpty())
            clearPad (k);
        // The same path is left alone, even when it is missing: a session restore does not
        // retry a file this show already failed to load.
        else if (path == padBank.content (k).path)
            continue;
        else if (loadPadFromPath (k, path, readLoudnessFields ([&tree, k] (const char* name)
                                                               { return tree.getProperty (pid (name, k)).toString(); })))
            folders.addIfNotAlreadyThere (juce::File (path).getParentDirectory().getFullPathName());
        else
            notFound.push_back (k);
    }
    // A file not where the session says is looked for where the show's folder moved, and
    // beside the session's files that were found.
    for (const auto k : notFound)
        markMissingOrFollow (k, tree.getProperty (fileProperty (k)).toString(),
                             readFingerprint (tree.getProperty (printProperty (k)).toString()), folders);
}
} // namespace qn
