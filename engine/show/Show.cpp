#include "engine/show/Show.h"

#include "engine/decode/AudioFormats.h"
#include "engine/loading/SampleLoad.h"

namespace qn
{
// The show's operations on pads and the window's view of them.

Show::Show (PadSettings& s, Voices& v, const StreamWatch& w)
    : settings (s), voices (v), watch (w), presets (PresetLibrary::defaultFolder())
{
    registerAudioFormats (formats);
    loader.onLanded = [this] { rateFollower.check(); };
    // A file the operator put on a pad (a drop, a choice) is another sound: the in and out
    // points set for the one before would cut it anywhere. Its colour and label stay. Cleared
    // before the audio thread can start the new file, under the lock a restored session
    // sets cues under.
    loader.onReplacing = [this] (int pad)
    {
        const juce::SpinLock::ScopedLockType hold (cuesLock);
        cues[(size_t) pad].trimInMs = 0;
        cues[(size_t) pad].trimOutMs = -1;
        voices.setTrim (pad, {});
    };
    loader.onPlaced = [this] (int pad)
    {
        if (padLoaded)
            padLoaded (pad);
    };
}

Show::~Show()
{
    // The rate follower goes before the loader that tells it of loads.
    loader.onLanded = nullptr;
    loader.onPlaced = nullptr;
    loader.onReplacing = nullptr;
    open->store (false);
}

void Show::prepare (double rate)
{
    loader.convertTo (rate);
    rateFollower.follow (rate);
}

bool Show::loadPad (int pad, const juce::File& file, const std::optional<StoredLoudness>& stored)
{
    if ((unsigned) pad >= (unsigned) numPads)
        return false;

    auto sample = decodeSample (formats, file, {}, rateFollower.rate());
    if (sample == nullptr)
        return false;
    // This thread may be the message thread: a measurement to make goes to the decode pool.
    const auto known = fitsSample (stored, *sample);
    if (known)
        sample->loudness.set (stored->figures);
    if (! known || sample->stream != nullptr)
        measuring.add ([sample, known, open = open]
        {
            const auto keepGoing = [&open] (double) { return open->load(); };
            try
            {
                if (! known)
                    settleLoudness (*sample, std::nullopt, keepGoing);
                if (! sample->outline->isReady())
                    settleOutline (*sample, keepGoing);
            }
            catch (...)
            {
                // Memory that cannot be had leaves the pad at 0 dB and without its waveform.
            }
        });

    const juce::ScopedLock hold (padsLock);
    loader.cancel (pad);
    padBank.publish (pad, std::move (sample), file);
    // The host's rate may have changed while the file decoded, on this or another thread.
    rateFollower.checkSoon();
    return true;
}

bool Show::loadPadFromPath (int pad, const juce::String& path, const std::optional<StoredLoudness>& stored)
{
    // Stored paths are absolute; anything else would be taken relative to the host's folder.
    return juce::File::isAbsolutePath (path) && loadPad (pad, juce::File (path), stored);
}

std::optional<StoredLoudness> Show::padLoudness (int pad) const
{
    if (loader.pendingPresetPath (pad).isNotEmpty())
        return std::nullopt;
    const auto sample = padBank.sample (pad);
    if (sample == nullptr || ! sample->stamp.isKnown())
        return std::nullopt;
    const auto figures = sample->loudness.get();
    if (! figures.has_value())
        return std::nullopt;
    return StoredLoudness { sample->stamp, *figures };
}

juce::String Show::padPath (int pad) const
{
    const auto pending = loader.pendingPresetPath (pad);
    return pending.isNotEmpty() ? pending : padBank.content (pad).path;
}

void Show::clearPad (int pad)
{
    const juce::ScopedLock hold (padsLock);
    loader.cancel (pad);
    padBank.clear (pad);
}

void Show::clearPadToDefaults (int pad)
{
    clearPad (pad);
    settings.resetToDefaults (pad);
    setCue (pad, {});
}

CueSettings Show::cue (int pad) const
{
    if ((unsigned) pad >= (unsigned) numPads)
        return {};
    const juce::SpinLock::ScopedLockType hold (cuesLock);
    return cues[(size_t) pad];
}

void Show::setCue (int pad, const CueSettings& next)
{
    if ((unsigned) pad >= (unsigned) numPads)
        return;
    auto cue = withTrimInRange (next);
    cue.colour = next.colour >= 1 && next.colour <= CueSettings::colours ? next.colour : 0;
    cue.label = cleanLabel (next.label);
    cue.fadeInMs = juce::jlimit (0, CueSettings::mostFadeMs, next.fadeInMs);
    cue.fadeOutMs = next.fadeOutMs < 0 ? -1 : juce::jmin (CueSettings::mostFadeMs, next.fadeOutMs);
    // The voices take the cue under the same lock, so that a host's thread and the window
    // setting a pad at once leave the voices with the cue the show keeps.
    const juce::SpinLock::ScopedLockType hold (cuesLock);
    cues[(size_t) pad] = cue;
    voices.setSecondPress (pad, cue.secondPress == CueSettings::SecondPress::ignore    ? Voices::SecondPress::ignore
                                : cue.secondPress == CueSettings::SecondPress::restart ? Voices::SecondPress::restart
                                                                                       : Voices::SecondPress::stop);
    voices.setFades (pad, (float) cue.fadeInMs, (float) cue.fadeOutMs);
    voices.setTrim (pad, { cue.trimInMs, cue.trimOutMs });
}

void Show::markPadMissing (int pad, const juce::String& path, const std::optional<Fingerprint>& print)
{
    const juce::ScopedLock hold (padsLock);
    loader.cancel (pad);
    padBank.markMissing (pad, path, print);
}

void Show::followStreamFault (int pad, StreamSlot::Fault fault)
{
    const juce::ScopedLock hold (padsLock);
    const auto sample = padBank.sample (pad);
    // The pad itself is asked: a report may have come from a voice that has moved since.
    if (sample == nullptr || sample->stream == nullptr)
        return;
    const auto& what = sample->stream->description();
    if (FileStamp::of (what.file) == what.stamp)
        return;
    if (fault == StreamSlot::Fault::missing || ! what.file.existsAsFile())
    {
        const auto path = padBank.content (pad).path;
        loader.cancel (pad);
        padBank.markMissing (pad, path, sample->print);
    }
    else
    {
        loader.loadOnto (pad, what.file);
    }
}

void Show::swapPads (int a, int b)
{
    const juce::ScopedLock hold (padsLock);
    loader.swap (a, b);
    padBank.swap (a, b);
}

void Show::changePad (int pad, const PadControls& next)
{
    if ((unsigned) pad < (unsigned) numPads)
        settings.change (pad, next);
}

void Show::exchangeSettings (int a, int b)
{
    if ((unsigned) a >= (unsigned) numPads || (unsigned) b >= (unsigned) numPads)
        return;
    const auto first = settings.controls (a);
    settings.change (a, settings.controls (b));
    settings.change (b, first);
    const auto firstCue = cue (a);
    setCue (a, cue (b));
    setCue (b, firstCue);
}

void Show::loadPadsInBackground (int firstPad, const juce::Array<juce::File>& files)
{
    const juce::ScopedLock hold (padsLock);
    loader.loadInOrder (firstPad, files);
}

PadView Show::padView (int pad) const
{
    // A host may be restoring a session on its own thread, under the lock, for as long as its
    // files take to decode: the pad's file and its load are read under the lock, or the last
    // view read so is given again, and the window never waits.
    auto& view = lastViews[(size_t) pad];
    if (const juce::ScopedTryLock hold (padsLock); hold.isLocked())
    {
        const auto& content = padBank.content (pad);
        view.name = content.name;
        view.missing = content.missing;
        view.fileSeconds = content.seconds;
        view.searching = searchedPads[(size_t) pad] && content.missing;
        // The loads in progress change under the same lock (a restore cancels them).
        view.loading = loader.progress (pad);
    }
    view.playing = voices.isPlaying (pad);
    view.progress = view.playing ? voices.progress (pad) : 0.0f;
    // A sounding pad counts between the points its voice started with, whatever the cue says now.
    const auto c = cue (pad);
    const auto trim = view.playing ? voices.playingTrim (pad) : Voices::Trim { c.trimInMs, c.trimOutMs };
    view.seconds = trimmedSeconds (view.fileSeconds, trim.inMs, trim.outMs);
    view.diskTooSlow = view.playing && watch.isStarving (pad);
    view.colour = c.colour;
    view.label = c.label;
    // A pad no longer than the warning is all end: it has nothing to warn of.
    const auto warning = (double) endWarning.load();
    view.ending = view.playing && warning > 0.0 && ! settings.controls (pad).loop && view.seconds > warning
                  && view.secondsLeft() <= warning;
    view.waiting = voices.pendingTriggers (pad) > 0 || voices.pendingStops (pad) > 0
                   || (view.playing && (voices.stopAllPending() || voices.fadeAllPending()));
    return view;
}

Show::OutlineState Show::padOutline (int pad, Outline& out) const
{
    if ((unsigned) pad >= (unsigned) numPads)
        return { true };
    std::shared_ptr<const Sample> sample;
    if (const juce::ScopedTryLock hold (padsLock); hold.isLocked())
        sample = padBank.sample (pad);
    else
        return {};
    if (sample == nullptr)
        return { true };
    return { true, sample->sound, sample->outline->get (out) };
}

bool Show::pageSounds (int page) const
{
    for (int k = page * padsPerPage; k < (page + 1) * padsPerPage && k < numPads; ++k)
        if (k >= 0 && voices.isPlaying (k))
            return true;
    return false;
}

std::optional<LoudnessFigures> Show::padLoudnessFigures (int pad) const
{
    const auto sample = padBank.sample (pad);
    return sample != nullptr ? sample->loudness.get() : std::nullopt;
}
} // namespace qn
