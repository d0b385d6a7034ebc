#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include "engine/loading/PadLoader.h"
#include "engine/loading/RateFollower.h"
#include "engine/pads/PadBank.h"
#include "engine/playback/Voices.h"
#include "engine/relink/BackgroundTask.h"
#include "engine/relink/CollectSet.h"
#include "engine/relink/FolderMoves.h"
#include "engine/relink/MissingFiles.h"
#include "engine/show/PadSettings.h"
#include "engine/show/PadView.h"
#include "engine/pads/Pages.h"
#include "engine/state/PresetLibrary.h"
#include "engine/stream/StreamWatch.h"

namespace qn
{
// The show: what each pad holds (its file, print and loudness, loaded in the background and
// converted to the host's rate), with the pads' levels and switches (through PadSettings),
// the presets, finding missing files again, collecting the set, and the part of the session
// it keeps. Message thread (or the host's state thread, for saveTo and restoreFrom), never
// the audio thread, which reads the pads through pads().
class Show
{
public:
    // `voices` is read for the pads' views and told each pad's second press; `watch` is read
    // for the views.
    Show (PadSettings& settings, Voices& voices, const StreamWatch& watch);
    ~Show();

    // Files load at the host's rate from now on; those loaded before are converted.
    void prepare (double rate);

    // Pad contents. Each replaces what was pending for the pad; a swap takes the pending files
    // along. A loaded file takes the stored measurement where it belongs to the very file, and
    // is measured by the decode pool otherwise (playing at 0 dB of loudness gain until then).
    bool loadPad (int pad, const juce::File& file, const std::optional<StoredLoudness>& stored = {});
    void clearPad (int pad);
    // What the operator's clear does: the pad empty, and its level and switches back to their
    // defaults, so that the next file loaded there inherits nothing.
    void clearPadToDefaults (int pad);
    void markPadMissing (int pad, const juce::String& path, const std::optional<Fingerprint>& print = {});
    // A long file that went away while it played leaves its pad missing (found again as any
    // missing file is); one that changed is loaded again as it is now.
    void followStreamFault (int pad, StreamSlot::Fault fault);
    void swapPads (int a, int b);
    // The pad's level and switches, read and changed as the window's controls do.
    PadControls padControls (int pad) const { return settings.controls (pad); }
    void changePad (int pad, const PadControls& next);
    // The two pads' levels, switches and cue settings exchanged, as a pad moved by hand takes
    // its own along.
    void exchangeSettings (int a, int b);

    // How each pad is cued (colour, label, what a second press does, its fades), kept with the
    // session and presets. Any thread but the audio thread: a host restores them on its own.
    CueSettings cue (int pad) const;
    void setCue (int pad, const CueSettings& next);
    // A sounding pad's tile flashes during its last seconds: how many (0: never), one setting
    // for the show, kept with the session.
    static constexpr int defaultEndWarning = 10;
    static constexpr int mostEndWarning = 60;
    int endWarningSeconds() const { return endWarning.load(); }
    void setEndWarningSeconds (int seconds) { endWarning.store (juce::jlimit (0, mostEndWarning, seconds)); }
    // LOCK: while on, the window lets pads fire, stop and fade but refuses every change of
    // what the pads hold and how they are cued ("Locked"). Kept with the session.
    bool isLocked() const { return locked.load(); }
    void setLocked (bool on) { locked.store (on); }

    // Decodes in the background, and the files fill the pads from `firstPad` on to the end of
    // its page (those past it are left out), in order, as they are ready; a file that fails
    // uses up no pad. Each pad keeps what it holds, and plays it, until its new file is ready.
    void loadPadsInBackground (int firstPad, const juce::Array<juce::File>& files);
    // True while files are on their way to the pads, or being converted to the host's rate.
    bool isLoading() const { return loader.isBusy() || rateFollower.isBusy(); }
    // Waits until the files loadPad took have been measured (an offline render, a test).
    void waitForMeasurements() { measuring.waitForAll(); }
    // Told, on the message thread, of each pad that received a file of loadPadsInBackground.
    void onPadLoaded (std::function<void (int pad)> told) { padLoaded = std::move (told); }

    // Presets of the pad set, shared by every instance.
    enum class PresetSave { saved, emptyName, nothingLegal, failed };
    juce::StringArray presetNames() const { return presets.names(); }
    juce::File presetFile (const juce::String& name) const { return presets.file (name); }
    // Saves the pads under the typed name (trimmed). An empty name and a name of nothing but
    // characters a file name cannot hold save nothing, and say which it was.
    PresetSave savePreset (const juce::String& typedName);
    // Loads the named preset; false, with nothing changed, when it cannot be read. The pads'
    // levels and switches are set at once, the pads it does not name are cleared, and its
    // files arrive in the background as they are decoded (one that fails marks its pad missing).
    bool loadPreset (const juce::String& name);
    // Deletes the named preset when it is one of presetNames(); true when it was deleted.
    bool deletePreset (const juce::String& typedName);
    // Loads a preset file from anywhere (one the user opens or drops): its files named
    // relative to it are taken from its own folder. False, with nothing changed, when it cannot
    // be read. Its name becomes the current preset's, so that Save adds it to the presets; it
    // is named apart from a preset of the same name in the library (presetSource) until saved.
    bool openPresetFile (const juce::File& file);
    juce::String presetName() const { return currentPreset; }
    // The folder of the preset file the current preset was opened from, when that is not the
    // presets' folder; empty for a preset of the library (or none).
    juce::String presetSource() const { return currentPresetSource; }
    juce::File presetFolder() const { return presets.folder(); }
    void setPresetFolder (const juce::File& folder) { presets.setFolder (folder); }

    // Finding missing files again, and collecting the set. One piece of file work runs at a
    // time, in the background.
    //
    // A file found again by its print is loaded at once, and teaches where the show's folder
    // went: the other missing pads are then looked for at the same place under it (and so are
    // the files of sessions and presets opened later, before a pad is marked missing).
    int missingPads() const;
    // Searches `folder` and its subfolders for every missing pad's file, whichever pad the
    // search was asked from. False while other file work runs, or when no pad is missing.
    bool relink (const juce::File& folder);
    // The user picked `file` for a missing pad: it is loaded (a file that cannot be decoded
    // leaves the pad missing), and when it is the pad's very file, the others follow it.
    void relinkPadTo (int pad, const juce::File& file);
    struct RelinkReport
    {
        // Pads given their very file, by the search and by following it.
        int relinked = 0;
        // Files of a missing pad's name that may not be its file: loaded only when confirmed.
        std::vector<FoundFiles::Found> similar;
        FolderSearch::Outcome search;
    };
    // The last search's outcome, once, when it has finished.
    std::optional<RelinkReport> takeRelinkReport() { return std::exchange (relinkReport, std::nullopt); }
    // Loads the files the user confirmed, onto their pads where these are still missing.
    void loadSimilar (const std::vector<FoundFiles::Found>& confirmed);
    // Copies every pad's file into `folder` with a preset beside them (see CollectSet.h).
    // False while other file work runs, or when no pad holds a file.
    bool collect (const juce::File& folder);
    std::optional<CollectSet::Outcome> takeCollectReport() { return std::exchange (collectReport, std::nullopt); }
    enum class FileWork { none, searching, collecting };
    FileWork fileWork() const { return work; }
    // How far the work has come: entries searched, or the share of a collect copied.
    int64_t entriesSearched() const { return searched.load(); }
    double collectProgress() const { return collected.load(); }
    void stopFileWork() { fileTask.stop(); }

    // The session's part of the show: each pad's file, print and measured loudness, the levels
    // and switches of the pads past page 1 (page 1's are the host's parameters), the page shown
    // and the pages' names, the preset's name and where the show's folders were found to have
    // moved. restoreFrom loads the files.
    void saveTo (juce::ValueTree& state) const;
    void restoreFrom (const juce::ValueTree& state);

    // What the window, the OSC feedback and the remote page show.
    PadView padView (int pad) const;
    // Message thread: the pad's sound (0: none) and, once made, its waveform's outline in
    // `out`; nothing is known while the pads are being changed.
    struct OutlineState
    {
        bool known = false;
        uint64_t sound = 0;
        bool ready = false;
    };
    OutlineState padOutline (int pad, Outline& out) const;
    // The pad's loudness, for the panel of the one pad selected (the grid's tiles do not ask
    // for it: it takes the lock the audio thread tries); none while being measured or empty.
    std::optional<LoudnessFigures> padLoudnessFigures (int pad) const;

    // The page shown and the pages' names (see Pages.h for the threads).
    Pages& pages() { return showPages; }
    const Pages& pages() const { return showPages; }
    // True while a pad of the page sounds.
    bool pageSounds (int page) const;

    // The pads the audio thread reads.
    PadBank& pads() { return padBank; }
    const PadBank& pads() const { return padBank; }

private:
    bool loadPadFromPath (int pad, const juce::String& path, const std::optional<StoredLoudness>& stored);
    // The measurement to keep with the pad's file: none while the pad has none, or waits for a
    // preset's file.
    std::optional<StoredLoudness> padLoudness (int pad) const;
    // The file the pad holds, or the one a preset is bringing to it.
    juce::String padPath (int pad) const;
    // That file's print, where one is known.
    std::optional<Fingerprint> padPrint (int pad) const;
    // A missing file's new place by the moves learnt or beside `folders`, with its print.
    std::optional<juce::File> lookAround (const juce::String& path, const std::optional<Fingerprint>& print,
                                          const juce::StringArray& folders) const;
    // Marks the pad missing and, where the file is found by looking around, relinks it.
    void markMissingOrFollow (int pad, const juce::String& path, const std::optional<Fingerprint>& print,
                              const juce::StringArray& folders);
    // After a pad found its very file at `found`: learns the move and follows it for the
    // other missing pads; the number relinked so.
    int followMove (const juce::String& before, const juce::File& found);
    std::vector<PresetPad> presetPads() const;
    bool applyPreset (const std::vector<PresetPad>& pads, const juce::File& presetFolder);
    void setPadSettings (const PresetPad& pad);

    PadSettings& settings;
    Voices& voices;
    Pages showPages;
    // Held for a cue's copy: the window reads them while a host may restore them.
    mutable juce::SpinLock cuesLock;
    std::array<CueSettings, numPads> cues;
    std::atomic<int> endWarning { defaultEndWarning };
    std::atomic<bool> locked { false };
    const StreamWatch& watch;
    juce::AudioFormatManager formats;
    PadBank padBank;
    // Held while pads change: the window's loads land on the message thread, and a host may
    // save or restore the session from a thread of its own.
    juce::CriticalSection padsLock;
    PadLoader loader { formats, padBank, padsLock };
    RateFollower rateFollower { padBank, padsLock };
    PresetLibrary presets;
    juce::String currentPreset;
    juce::String currentPresetSource;
    FolderMoves moves;
    std::atomic<int64_t> searched { 0 };
    std::atomic<double> collected { 0.0 };
    FileWork work = FileWork::none;
    std::array<bool, numPads> searchedPads {};
    std::optional<RelinkReport> relinkReport;
    std::optional<CollectSet::Outcome> collectReport;
    // Declared after what its work touches: it stops the work before those go.
    BackgroundTask fileTask;
    // Measurements of files loaded here (a session's): they stop when the show goes.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>> (true);
    DecodePool::Jobs measuring;
    std::function<void (int pad)> padLoaded;
    // What padView last read of each pad under the lock.
    mutable std::array<PadView, numPads> lastViews;

    JUCE_DECLARE_NON_COPYABLE (Show)
};
} // namespace qn
