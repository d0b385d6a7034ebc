#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Parameters.h"
#include "engine/control/MidiBindings.h"
#include "engine/control/PadLights.h"
#include "engine/loading/PadLoader.h"
#include "engine/loading/RateFollower.h"
#include "engine/stream/StreamWatch.h"
#include "engine/measure/ClickMeasurement.h"
#include "engine/pads/PadBank.h"
#include "engine/relink/BackgroundTask.h"
#include "engine/relink/CollectSet.h"
#include "engine/relink/FolderMoves.h"
#include "engine/relink/MissingFiles.h"
#include "engine/playback/DelayedOutputs.h"
#include "engine/playback/Voices.h"
#include "engine/shared/HostCycleKey.h"
#include "engine/shared/SharedAccess.h"
#include "engine/state/PresetLibrary.h"
#include "engine/trigger/TriggerSlot.h"
#include "plugin/common/ProcessorBase.h"
#include "plugin/player/MeasureFinish.h"
#include "plugin/player/PlayerOsc.h"
#include "plugin/player/PlayerRemote.h"

namespace qn
{
// What the window draws of a pad.
struct PadView
{
    juce::String name;
    bool missing = false;
    double seconds = 0.0;
    bool playing = false;
    float progress = 0.0f;
    // How far a file on its way to the pad has been decoded and measured (0 to 1); negative
    // when none is.
    float loading = -1.0f;
    // A search is looking for this missing pad's file.
    bool searching = false;
    // A command for the pad (a fire, a stop, STOP ALL or FADE ALL while it sounds) waits for
    // the next audio block.
    bool waiting = false;
    // The pad plays a long file and the disk did not keep up with it a moment ago.
    bool diskTooSlow = false;

    bool hasContent() const { return name.isNotEmpty() || missing; }
};

// The framework's adapter: buses, parameters, session state and presets around the engine's
// parts. processBlock runs them in this order, each block: the voices follow the pads' changes,
// MIDI notes and the window's requests start or stop voices, the voices mix, the trigger slot
// follows whether a triggering pad sounds, the mix goes out on Main (delayed) and Speaker,
// the measurement adds its clicks to Speaker and dates them, and last the pads' lights go
// out as MIDI.
class PadsProcessor : public ProcessorBase
{
public:
    static constexpr int numPads = qn::numPads;
    static constexpr int numParameters = qn::numParameters;

    PadsProcessor();
    explicit PadsProcessor (const qn::SharedAccess& links);
    ~PadsProcessor() override;

    void prepareToPlay (double rate, int maxBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) QN_NONBLOCKING override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Pad contents; message thread (or the host's state thread), never the audio thread.
    // Each replaces what was pending for the pad; a swap takes the pending files along.
    // A loaded file takes the stored measurement where it belongs to the very file, and is
    // measured by the decode pool otherwise (playing at 0 dB of loudness gain until then).
    bool loadPad (int pad, const juce::File& file, const std::optional<qn::StoredLoudness>& stored = {});
    void clearPad (int pad);
    // What the operator's clear does: the pad empty, and its level and switches back to their
    // defaults, so that the next file loaded there inherits nothing. Message thread.
    void clearPadToDefaults (int pad);
    void markPadMissing (int pad, const juce::String& path, const std::optional<qn::Fingerprint>& print = {});
    // A long file that went away while it played leaves its pad missing (found again as any
    // missing file is); one that changed is loaded again as it is now.
    void followStreamFault (int pad, qn::StreamSlot::Fault fault);
    void swapPads (int a, int b);

    // Message thread: decodes in the background, and the files fill the pads from `firstPad`
    // on, in order, as they are ready; a file that fails uses up no pad. Each pad keeps what it
    // holds, and plays it, until its new file is ready.
    void loadPadsInBackground (int firstPad, const juce::Array<juce::File>& files);
    // True while files are on their way to the pads, or being converted to the host's rate.
    bool isLoading() const { return loader.isBusy() || rateFollower.isBusy(); }
    // Waits until the files loadPad took have been measured (an offline render, a test).
    void waitForMeasurements() { measuring.waitForAll(); }
    // Told, on the message thread, of each pad that received a file of loadPadsInBackground.
    void onPadLoaded (std::function<void (int pad)> told) { loader.onPlaced = std::move (told); }

    // Presets of the pad set, shared by every instance; message thread.
    enum class PresetSave { saved, emptyName, nothingLegal, failed };
    juce::StringArray presetNames() const;
    juce::File presetFile (const juce::String& name) const;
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

    // Any thread: ask the audio thread to act at its next block, in the order asked (what
    // each does is decided in PadCommand.h). triggerPad is a fire: what a click does.
    void triggerPad (int pad);
    void stopPad (int pad);
    void stopAll();
    void fadeAll();
    void startMeasurement();

    // How many blocks have been processed; any thread. While it stands still, nothing asked
    // of the pads is carried out (a host that stopped, an audio server gone).
    uint64_t blocksPlayed() const { return blocks.load (std::memory_order_relaxed); }

    // Audio thread, just before processBlock: the host's 32-bit count of the coming block's
    // first frame, where the host keeps one for every client alike (the app's JACK device).
    // The measurement then knows for sure whether a host cycle went by unprocessed.
    void countNextBlock (int64_t hostFrame) noexcept { nextBlockFrame = hostFrame; }

    // Message thread: turns a finished measurement into "delay" and "fine" (for a stable result
    // up to 800 ms, through host gestures) and returns its status text; while no run is
    // finished, returns the last run's text and changes nothing. The processor calls it itself
    // within a tenth of a second of a run's end (see MeasureFinish.h).
    juce::String finishMeasurement();
    // The last finished run's status text, and how many runs have finished, for the window;
    // message thread.
    juce::String measureNote() const { return lastMeasureNote; }
    int measureResults() const { return measureCount; }
    // A run finished longer ago than this (the message thread was held up) is never applied:
    // the operator may have changed the room since, or be in the middle of the show.
    static constexpr uint32_t measureApplyMs = 1000;

    // Whether the window's keys play the pads ("KEYS"), saved with the session: on by default
    // in the app, off in a plug-in, where the host's own shortcuts come first. Message thread.
    bool keysPlayPads() const { return keysOn; }
    void setKeysPlayPads (bool on) { keysOn = on; }

    // The learnt MIDI controls, saved with the session; see MidiBindings.h for the threads.
    qn::MidiBindings& midiBindings() { return bindings; }

    // The OSC server's settings, saved with the session: off by default, port 9000, on
    // 127.0.0.1 only unless opened to the network. Setting them starts or stops the server at
    // once (from the host's state thread: on the message thread, soon after). Message thread.
    struct OscSettings
    {
        bool on = false;
        int port = qn::OscServer::defaultPort;
        bool fromNetwork = false;

        bool operator== (const OscSettings& o) const { return on == o.on && port == o.port && fromNetwork == o.fromNetwork; }
    };
    OscSettings oscSettings() const { return osc; }
    void setOscSettings (const OscSettings& settings);
    const qn::OscServer::Status& oscStatus() const { return oscServer.status(); }
    int oscSubscribers() const { return oscServer.subscribers(); }

    // The remote page for phones (see PlayerRemote.h); its settings are saved with the session
    // and, restored from the host's state thread, applied on the message thread soon after.
    qn::PlayerRemote& remote() { return remotePage; }
    const qn::PlayerRemote& remote() const { return remotePage; }

    // Finding missing files again, and collecting the set; message thread. One piece of file
    // work runs at a time, in the background.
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
        std::vector<qn::FoundFiles::Found> similar;
        qn::FolderSearch::Outcome search;
    };
    // The last search's outcome, once, when it has finished.
    std::optional<RelinkReport> takeRelinkReport();
    // Loads the files the user confirmed, onto their pads where these are still missing.
    void loadSimilar (const std::vector<qn::FoundFiles::Found>& confirmed);
    // Copies every pad's file into `folder` with a preset beside them (see CollectSet.h).
    // False while other file work runs, or when no pad holds a file.
    bool collect (const juce::File& folder);
    std::optional<qn::CollectSet::Outcome> takeCollectReport();
    enum class FileWork { none, searching, collecting };
    FileWork fileWork() const;
    // How far the work has come: entries searched, or the share of a collect copied.
    int64_t entriesSearched() const { return searched.load(); }
    double collectProgress() const { return collected.load(); }
    void stopFileWork() { fileTask.stop(); }

    // What the window, the OSC feedback and the remote page show; message thread only.
    qn::PadView padView (int pad) const;
    // The pad's loudness, for the panel of the one pad selected (the grid's tiles do not ask
    // for it: it takes the lock the audio thread tries); none while being measured or empty.
    std::optional<qn::LoudnessFigures> padLoudnessFigures (int pad) const;
    // The "Loudness" choice in force: 0 is Off, then loudnessTargets in order.
    int loudnessChoice() const { return parameterValues.voices().loudnessChoice(); }
    bool triggerActive() const { return trigger.isActive(); }
    qn::MeasureState measureState() const { return measurement.state(); }
    int clicksSent() const { return measurement.clicksSent(); }

    juce::AudioProcessorValueTreeState& parameters() { return apvts; }

    // The parts, for inspection.
    const qn::PadBank& pads() const { return padBank; }
    const qn::Voices& voices() const { return voiceSet; }
    const qn::ClickMeasurement& measure() const { return measurement; }
    const qn::TriggerSlot& triggerSlot() const { return trigger; }
    const qn::ParameterValues& values() const { return parameterValues; }

private:
    static BusesProperties buses();
    // The timer's look: a finished run is applied, or dropped when it is too old.
    void finishOwnRun();
    bool loadPadFromPath (int pad, const juce::String& path, const std::optional<qn::StoredLoudness>& stored);
    // The measurement to keep with the pad's file: none while the pad has none, or waits for a
    // preset's file.
    std::optional<qn::StoredLoudness> padLoudness (int pad) const;
    // The file the pad holds, or the one a preset is bringing to it.
    juce::String padPath (int pad) const;
    // That file's print, where one is known.
    std::optional<qn::Fingerprint> padPrint (int pad) const;
    // A missing file's new place by the moves learnt or beside `folders`, with its print.
    std::optional<juce::File> lookAround (const juce::String& path, const std::optional<qn::Fingerprint>& print,
                                          const juce::StringArray& folders) const;
    // Marks the pad missing and, where the file is found by looking around, relinks it.
    void markMissingOrFollow (int pad, const juce::String& path, const std::optional<qn::Fingerprint>& print,
                              const juce::StringArray& folders);
    // After a pad found its very file at `found`: learns the move and follows it for the
    // other missing pads; the number relinked so.
    int followMove (const juce::String& before, const juce::File& found);
    std::vector<qn::PresetPad> presetPads() const;
    bool applyPreset (const std::vector<qn::PresetPad>& pads, const juce::File& presetFolder);
    void setPadParameters (const qn::PresetPad& pad);
    qn::StereoOut busChannels (juce::AudioBuffer<float>& buffer, int bus) noexcept QN_NONBLOCKING;
    qn::StereoOut speakerChannels (juce::AudioBuffer<float>& buffer) noexcept QN_NONBLOCKING;

    juce::AudioProcessorValueTreeState apvts;
    const qn::ParameterValues parameterValues;
    juce::AudioFormatManager formats;
    qn::PadBank padBank;
    // Held while pads change: the window's loads land on the message thread, and a host may
    // save or restore the session from a thread of its own.
    juce::CriticalSection padsLock;
    qn::PadLoader loader { formats, padBank, padsLock };
    qn::RateFollower rateFollower { padBank, padsLock };
    qn::Voices voiceSet;
    qn::StreamWatch streamWatch { voiceSet };
    qn::DelayedOutputs outputs;
    qn::ClickMeasurement measurement;
    int64_t nextBlockFrame = -1;
    qn::HostCycleKeys cycleKeys;
    std::atomic<uint64_t> blocks { 0 };
    qn::TriggerSlot trigger;
    qn::PresetLibrary presets;
    juce::String currentPreset;
    juce::String currentPresetSource;
    const bool keysByDefault = wrapperType == wrapperType_Standalone;
    bool keysOn = keysByDefault;
    qn::MidiBindings bindings;
    qn::PadLights lights;
    OscSettings osc;
    qn::PlayerOsc oscShow { *this };
    qn::OscServer oscServer { oscShow };
    qn::PlayerRemote remotePage { *this };
    qn::FolderMoves moves;
    std::atomic<int64_t> searched { 0 };
    std::atomic<double> collected { 0.0 };
    FileWork work = FileWork::none;
    std::array<bool, numPads> searchedPads {};
    std::optional<RelinkReport> relinkReport;
    std::optional<qn::CollectSet::Outcome> collectReport;
    // Declared after what its work touches: it stops the work before those go.
    qn::BackgroundTask fileTask;
    // Measurements of files loaded here (a session's): they stop when the processor goes.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>> (true);
    qn::DecodePool::Jobs measuring;
    juce::String lastMeasureNote;
    int measureCount = 0;
    // What padView last read of each pad under the lock; message thread.
    mutable std::array<qn::PadView, numPads> lastViews;
    qn::MeasureFinish measureFinish { [this] { finishOwnRun(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsProcessor)
};
} // namespace qn
