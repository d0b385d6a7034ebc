#include "plugin/player/PadsProcessor.h"

#include "engine/loading/SampleLoad.h"

#include <cmath>

namespace qn
{
// The processor's operations on pads, requests to the audio thread and the window's view.

bool PadsProcessor::loadPad (int pad, const juce::File& file, const std::optional<qn::StoredLoudness>& stored)
{
    if ((unsigned) pad >= (unsigned) numPads)
        return false;

    auto sample = qn::decodeSample (formats, file, {}, rateFollower.rate());
    if (sample == nullptr)
        return false;
    // This thread may be the message thread: a measurement to make goes to the decode pool.
    const auto known = qn::fitsSample (stored, *sample);
    if (known)
        sample->loudness.set (stored->figures);
    else
        measuring.add ([sample, open = open]
        {
            qn::settleLoudness (*sample, std::nullopt, [&open] (double) { return open->load(); });
        });

    const juce::ScopedLock hold (padsLock);
    loader.cancel (pad);
    padBank.publish (pad, std::move (sample), file);
    // The host's rate may have changed while the file decoded, on this or another thread.
    rateFollower.checkSoon();
    return true;
}

bool PadsProcessor::loadPadFromPath (int pad, const juce::String& path, const std::optional<qn::StoredLoudness>& stored)
{
    // Stored paths are absolute; anything else would be taken relative to the host's folder.
    return juce::File::isAbsolutePath (path) && loadPad (pad, juce::File (path), stored);
}

std::optional<qn::StoredLoudness> PadsProcessor::padLoudness (int pad) const
{
    // While a preset's file is pending the bank may still hold the previous sample, whose figures
    // must not be saved beside the new path that padPath gives.
    if (loader.pendingPresetPath (pad).isNotEmpty())
        return std::nullopt;
    const auto sample = padBank.sample (pad);
    if (sample == nullptr || ! sample->stamp.isKnown())
        return std::nullopt;
    const auto figures = sample->loudness.get();
    if (! figures.has_value())
        return std::nullopt;
    return qn::StoredLoudness { sample->stamp, *figures };
}

juce::String PadsProcessor::padPath (int pad) const
{
    const auto pending = loader.pendingPresetPath (pad);
    return pending.isNotEmpty() ? pending : padBank.content (pad).path;
}

void PadsProcessor::clearPad (int pad)
{
    const juce::ScopedLock hold (padsLock);
    loader.cancel (pad);
    padBank.clear (pad);
}

void PadsProcessor::clearPadToDefaults (int pad)
{
    clearPad (pad);
    for (const auto& perPad : ids::perPad)
    {
        if (auto* parameter = parameters().getParameter (perPad (pad)))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }
}

void PadsProcessor::markPadMissing (int pad, const juce::String& path, const std::optional<qn::Fingerprint>& print)
{
    const juce::ScopedLock hold (padsLock);
    loader.cancel (pad);
    padBank.markMissing (pad, path, print);
}

void PadsProcessor::followStreamFault (int pad, qn::StreamSlot::Fault fault)
{
    const juce::ScopedLock hold (padsLock);
    const auto sample = padBank.sample (pad);
    // The pad itself is asked: a report may have come from a voice that has moved since.
    if (sample == nullptr || sample->stream == nullptr)
        return;
    const auto& what = sample->stream->description();
    if (qn::FileStamp::of (what.file) == what.stamp)
        return;
    if (fault == qn::StreamSlot::Fault::missing || ! what.file.existsAsFile())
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

void PadsProcessor::swapPads (int a, int b)
{
    const juce::ScopedLock hold (padsLock);
    loader.swap (a, b);
    padBank.swap (a, b);
}

void PadsProcessor::loadPadsInBackground (int firstPad, const juce::Array<juce::File>& files)
{
    const juce::ScopedLock hold (padsLock);
    loader.loadInOrder (firstPad, files);
}

void PadsProcessor::triggerPad (int pad)
{
    voiceSet.fire (pad);
}

void PadsProcessor::stopPad (int pad)
{
    voiceSet.stop (pad);
}

void PadsProcessor::stopAll()
{
    voiceSet.requestStopAll();
}

void PadsProcessor::fadeAll()
{
    voiceSet.requestFadeAll();
}

void PadsProcessor::startMeasurement()
{
    measurement.request();
}

void PadsProcessor::finishOwnRun()
{
    if (measurement.state() != qn::MeasureState::finished)
        return;
    if (measurement.msSinceFinished() > measureApplyMs)
    {
        measurement.finish();
        lastMeasureNote = "Too late to apply: measure again";
        ++measureCount;
        return;
    }
    finishMeasurement();
}

juce::String PadsProcessor::finishMeasurement()
{
    if (measurement.state() != qn::MeasureState::finished)
        return lastMeasureNote;
    const auto result = measurement.finish();

    if (result.kind == qn::MeasureResult::Kind::stable)
    {
        const auto delay = std::round (result.value);
        const std::pair<const char*, double> values[] = { { ids::delay, delay }, { ids::fine, result.value - delay } };
        for (const auto& [id, value] : values)
        {
            auto& parameter = *apvts.getParameter (id);
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) value));
            parameter.endChangeGesture();
        }
    }
    lastMeasureNote = result.text();
    ++measureCount;
    return lastMeasureNote;
}

void PadsProcessor::setOscSettings (const OscSettings& settings)
{
    const auto wasListening = oscServer.status().listening;
    // Compared before osc is overwritten. Unchanged settings still start a server that is not
    // listening, so applying them again retries a failed start.
    const auto changed = ! (settings == osc);
    osc = settings;
    if (! osc.on)
        oscServer.stop();
    else if (changed || ! wasListening)
        oscServer.start (osc.port, osc.fromNetwork);
}

qn::PadView PadsProcessor::padView (int pad) const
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
        view.seconds = content.seconds;
        view.searching = searchedPads[(size_t) pad] && content.missing;
        // The loads in progress change under the same lock (a restore cancels them).
        view.loading = loader.progress (pad);
    }
    view.playing = voiceSet.isPlaying (pad);
    view.progress = view.playing ? voiceSet.progress (pad) : 0.0f;
    view.diskTooSlow = view.playing && streamWatch.isStarving (pad);
    view.waiting = voiceSet.pendingTriggers (pad) > 0 || voiceSet.pendingStops (pad) > 0
                   || (view.playing && (voiceSet.stopAllPending() || voiceSet.fadeAllPending()));
    return view;
}

std::optional<qn::LoudnessFigures> PadsProcessor::padLoudnessFigures (int pad) const
{
    // Unlike padLoudness, this gives the figures of the sample the bank holds now, even while
    // another file is pending or the stamp is unknown.
    const auto sample = padBank.sample (pad);
    return sample != nullptr ? sample->loudness.get() : std::nullopt;
}
} // namespace qn
