#include "engine/Levels.h"
#include "engine/playback/Voices.h"

#include <algorithm>
#include <cmath>

namespace qn
{
namespace
{
// A long file's voice reads past its head through a slot, in laps of its range, from the frame
// `from`; one whose range ends inside the head needs no disk.
void startSlot (StreamSlot& slot, const Voices::Voice& v, const Sample& sound, double from) noexcept QN_NONBLOCKING
{
    const auto range = Voices::rangeIn (v, sound);
    if (sound.stream != nullptr && range.end > (double) sound.inMemory())
        slot.start (*sound.stream, (int64_t) from, (int64_t) range.begin, (int64_t) range.end);
    else
        slot.stop();
}
} // namespace

std::atomic<int32_t>& Voices::pendingCount (PadCommand command) noexcept QN_NONBLOCKING
{
    switch (command.kind)
    {
        case PadCommand::Kind::fire: return firesPending[(size_t) command.pad];
        case PadCommand::Kind::stop: return stopsPending[(size_t) command.pad];
        case PadCommand::Kind::stopAll: return stopAllsPending;
        case PadCommand::Kind::fadeAll: break;
    }
    return fadeAllsPending;
}

bool Voices::request (PadCommand command) noexcept QN_NONBLOCKING
{
    const auto forPad = command.kind == PadCommand::Kind::fire || command.kind == PadCommand::Kind::stop;
    if (forPad && (unsigned) command.pad >= (unsigned) numPads)
        return false;

    auto& pending = pendingCount (command);
    ++pending;
    if (commands.push (command))
        return true;
    --pending;

    // Blocks have not come for a while and the queue is full: what must never be lost is the
    // way to silence, which is carried out after everything queued.
    if (command.kind == PadCommand::Kind::stopAll)
        stopAllOverflow.store (true);
    else if (command.kind == PadCommand::Kind::fadeAll)
        fadeAllOverflow.store (true);
    return false;
}

Voices::Voices (StreamOpener open) : slots (std::move (open))
{
    for (size_t i = 0; i < voices.size(); ++i)
    {
        voices[i].slot = &slots[i];
        voices[i].spare = &slots[i + voices.size()];
        // The show's Fade Out, until a pad is given its own, and the whole sound.
        fadeOutTimes[i].store (-1.0f);
        trims[i].store (Trim {}.packed());
        trimReport[i].store (Trim {}.packed());
    }
}

void Voices::setTrim (int pad, Trim trim) noexcept
{
    if ((unsigned) pad >= (unsigned) numPads)
        return;
    trims[(size_t) pad].store (trim.packed(), std::memory_order_relaxed);
    // Within half a second of a long file's head's end, its first block must come from disk
    // soon after the fire: the disk thread is kept awake for it. A short file trimmed so
    // only costs the disk thread a few more wakes.
    const auto late = (double) trim.inMs >= (streamHeadSeconds - 0.5) * 1000.0;
    if (startsLate[(size_t) pad].exchange (late) != late)
        slots.countLateStarts (late ? 1 : -1);
}

Voices::Trim Voices::playingTrim (int pad) const noexcept
{
    return Trim::unpacked (trimReport[(size_t) pad].load (std::memory_order_relaxed));
}

int64_t Voices::starvedFrames (int pad) const noexcept
{
    return starvedReport[(size_t) pad].load (std::memory_order_relaxed);
}

StreamSlot::Fault Voices::streamFault (int pad) const noexcept
{
    return faultReport[(size_t) pad].load (std::memory_order_relaxed);
}

bool Voices::isPlaying (int pad) const noexcept
{
    return playingReport[(size_t) pad].load (std::memory_order_relaxed);
}

float Voices::progress (int pad) const noexcept
{
    return progressReport[(size_t) pad].load (std::memory_order_relaxed);
}

int Voices::pendingTriggers (int pad) const noexcept
{
    return firesPending[(size_t) pad].load();
}

int Voices::pendingStops (int pad) const noexcept
{
    return stopsPending[(size_t) pad].load();
}

bool Voices::stopAllPending() const noexcept
{
    return stopAllsPending.load() > 0 || stopAllOverflow.load();
}

bool Voices::fadeAllPending() const noexcept
{
    return fadeAllsPending.load() > 0 || fadeAllOverflow.load();
}

void Voices::prepare (double rate, int maxBlock)
{
    sampleRate = rate;
    const auto mixFrames = std::max (64, maxBlock);
    if (mixBuffer.getNumChannels() != 2 || mixBuffer.getNumSamples() != mixFrames)
        mixBuffer.setSize (2, mixFrames);
}

void Voices::followPads (PadBank& pads) noexcept QN_NONBLOCKING
{
    // While the pads are being changed, all of this waits a block.
    PadChanges changes;
    if (! pads.takeChanges (changes))
        return;

    for (int32_t k = 0; k < changes.swapCount; ++k)
        std::swap (voices[(size_t) changes.swaps[(size_t) k].first], voices[(size_t) changes.swaps[(size_t) k].second]);

    // A changed pad's voice goes on only if it still plays the sample the pad publishes now, or
    // that sample is its sound at another rate: then from the same instant in it, on the nearest
    // whole frame, so that a voice at the host's rate reads its frames as they are.
    for (size_t i = 0; i < (size_t) numPads; ++i)
    {
        auto& v = voices[i];
        auto& now = changes.current[i];
        if (! changes.changed[i] || v.sample == nullptr || v.sample == now)
            continue;
        v.next.reset();
        v.spare->stop();
        // A restart's tail reads the sound it left: it ends with that sound.
        v.tailFrames = 0;
        if (now != nullptr && v.sample->sound != 0 && now->sound == v.sample->sound)
        {
            const auto pos = positionIn (v, *now);
            // Past the new head, the new stream is read ahead while the voice plays on.
            if (now->stream != nullptr && v.sample->stream != nullptr && pos + 1.0 >= (double) now->inMemory())
            {
                startSlot (*v.spare, v, *now, pos);
                v.next = std::move (now);
                continue;
            }
            v.pos = pos;
            v.sample = std::move (now);
            startSlot (*v.slot, v, *v.sample, v.pos);
            // Its new version may hold all it plays in memory.
            v.awaitingDisk = v.awaitingDisk && v.slot->isStreaming();
            continue;
        }
        v.playing = false;
        v.fading = false;
        v.restartWhenSilent = false;
        v.sample.reset();
        v.slot->stop();
    }
}

void Voices::takeRequests (PadBank& pads, const VoiceControls& controls) noexcept QN_NONBLOCKING
{
    const auto fadeAllRate = (float) (1.0 / (std::max ((double) controls.fadeAllSeconds(), 0.1) * sampleRate));

    // Starts that waited for the pads came before anything queued since.
    for (int i = 0; i < numPads; ++i)
    {
        if (! startWaiting[(size_t) i])
            continue;
        startWaiting[(size_t) i] = false;
        --firesPending[(size_t) i];
        start (i, pads, controls);
    }

    PadCommand command;
    while (commands.pop (command))
    {
        apply (command, pads, controls, fadeAllRate);
        --pendingCount (command);
    }

    if (takeRequest (stopAllOverflow))
        apply ({ PadCommand::Kind::stopAll, -1 }, pads, controls, fadeAllRate);
    if (takeRequest (fadeAllOverflow))
        apply ({ PadCommand::Kind::fadeAll, -1 }, pads, controls, fadeAllRate);
}

void Voices::apply (PadCommand command, PadBank& pads, const VoiceControls& controls, float fadeAllRate) noexcept QN_NONBLOCKING
{
    switch (command.kind)
    {
        case PadCommand::Kind::stopAll:
            for (size_t i = 0; i < (size_t) numPads; ++i)
            {
                // A start still waiting for the pads is a sound the operator wants silenced too,
                // and so is a restart waiting for its fade.
                dropWaitingStart (i);
                voices[i].restartWhenSilent = false;
                // A voice already fading goes on at the Fade Out rate.
                if (voices[i].playing)
                    fadeOut (voices[i]);
            }
            return;

        case PadCommand::Kind::fadeAll:
            for (size_t i = 0; i < (size_t) numPads; ++i)
            {
                dropWaitingStart (i);
                auto& v = voices[i];
                v.restartWhenSilent = false;
                if (v.playing && ! v.fading)
                {
                    v.fading = true;
                    v.rising = false;
                    v.fadeAll = true;
                    // From wherever the level is, silence after exactly the Fade All Time.
                    v.fadeStep = v.level * fadeAllRate;
                }
            }
            return;

        case PadCommand::Kind::fire:
        case PadCommand::Kind::stop:
            break;
    }

    const auto pad = (size_t) command.pad;
    auto& v = voices[pad];
    // A second press before the first could start: the pad stays silent.
    if (dropWaitingStart (pad))
        return;
    if (v.playing)
    {
        // A fading pad is left to its fade, whatever pressed it; a fire of a pad that ignores a
        // second press leaves it playing, one that restarts starts it again (a stop fades both).
        const auto press = command.kind == PadCommand::Kind::fire ? secondPresses[pad].load (std::memory_order_relaxed)
                                                                  : SecondPress::stop;
        if (command.kind == PadCommand::Kind::stop)
            v.restartWhenSilent = false;
        if (v.fading || press == SecondPress::ignore)
            return;
        if (press == SecondPress::restart)
            restart (command.pad, pads, controls);
        else
            fadeOut (v);
        return;
    }
    if (command.kind == PadCommand::Kind::fire)
        start (command.pad, pads, controls);
}

bool Voices::dropWaitingStart (size_t pad) noexcept QN_NONBLOCKING
{
    if (! startWaiting[pad])
        return false;
    startWaiting[pad] = false;
    --firesPending[pad];
    return true;
}

void Voices::fadeOut (Voice& v) noexcept QN_NONBLOCKING
{
    v.fading = true;
    v.rising = false;
    // The pad's own fade from wherever its level is, or the show's Fade Out time (a step of 0).
    const auto ms = fadeOutTimes[(size_t) (&v - voices.data())].load (std::memory_order_relaxed);
    v.fadeStep = ms < 0.0f ? 0.0f : (float) (1.0 / (std::max ((double) ms * 0.001, minFadeSeconds) * sampleRate));
}

void Voices::restart (int pad, PadBank& pads, const VoiceControls& controls) noexcept QN_NONBLOCKING
{
    auto& v = voices[(size_t) pad];
    const auto frames = (int) std::ceil (restartSeconds * sampleRate);
    const auto ratio = v.sample->sampleRate / sampleRate;
    const auto fadeFirst = [&]
    {
        fadeOut (v);
        v.fadeStep = (float) (1.0 / (double) frames);
        v.restartWhenSilent = true;
    };
    const auto trim = trims[(size_t) pad].load (std::memory_order_relaxed);
    // A start still waiting for the disk was never heard: it starts again, with nothing to
    // crossfade from.
    if (v.awaitingDisk)
        return start (pad, pads, controls, trim);
    // The sound left is read on in memory for the crossfade; a long file past its head is read
    // from disk by the slot the new start takes over, so it fades out first and starts again.
    // So does one whose new start waits for the disk, which would leave the crossfade silent.
    if (v.sample->stream != nullptr
        && (v.pos + ratio * frames + 2.0 >= (double) v.sample->inMemory()
            || startsFromDisk (rangeIn (Trim::unpacked (trim), *v.sample).begin, *v.sample)))
        return fadeFirst();
    const auto tailPos = v.pos;
    const auto tailLevel = v.fadeAll ? v.level * v.level : v.level;
    start (pad, pads, controls, trim);
    // The pads are being changed: the start would wait a block and then cut in; the sound
    // fades out instead and starts again once silent.
    if (startWaiting[(size_t) pad])
    {
        dropWaitingStart ((size_t) pad);
        return fadeFirst();
    }
    if (! v.playing || v.sample == nullptr)
        return;
    v.tailPos = tailPos;
    v.tailFrames = v.tailTotal = frames;
    v.tailLevel = tailLevel;
    // The new start rises over the crossfade at least.
    if (! v.rising || v.riseStep > 1.0 / frames)
    {
        v.rising = true;
        v.riseStep = 1.0 / frames;
        v.riseLevel = 0.0;
        v.level = 0.0f;
    }
}

void Voices::start (int pad, PadBank& pads, const VoiceControls& controls, uint64_t trim) noexcept QN_NONBLOCKING
{
    std::shared_ptr<const Sample> sample;
    if (! pads.trySample (pad, sample))
    {
        // The pads are being changed: the start waits for the next block.
        startWaiting[(size_t) pad] = true;
        ++firesPending[(size_t) pad];
        return;
    }

    if (sample == nullptr)
        return;

    auto& v = voices[(size_t) pad];
    v.sample = std::move (sample);
    v.next.reset();
    v.spare->stop();
    v.trim = Trim::unpacked (trim);
    report (trimReport[(size_t) pad], trim);
    v.pos = rangeIn (v, *v.sample).begin;
    startSlot (*v.slot, v, *v.sample, v.pos);
    v.awaitingDisk = v.slot->isStreaming() && startsFromDisk (v.pos, *v.sample);
    report (faultReport[(size_t) pad], StreamSlot::Fault::none);
    v.playing = true;
    v.fading = false;
    v.fadeAll = false;
    v.fadeStep = 0.0f;
    v.tailFrames = 0;
    v.restartWhenSilent = false;
    // From silence over the pad's fade-in, to the frame; at full level at once without one.
    const auto fadeInFrames = (double) fadeInTimes[(size_t) pad].load (std::memory_order_relaxed) * 0.001 * sampleRate;
    v.rising = fadeInFrames >= 1.0;
    v.riseStep = v.rising ? 1.0 / fadeInFrames : 0.0;
    v.riseLevel = 0.0;
    v.level = v.rising ? 0.0f : 1.0f;
    // A start takes its level and the loudness target's gain at once; only changes glide.
    v.gain = padGain (controls.gainDb ((size_t) pad)) * v.sample->loudness.gain (controls.loudnessChoice());

    for (int j = 0; j < numPads; ++j)
    {
        auto& other = voices[(size_t) j];
        if (j == pad || controls.keep ((size_t) j))
            continue;
        // A restart waiting for its fade is a start this one fades out, as it would have.
        other.restartWhenSilent = false;
        if (other.playing && ! other.fading)
            fadeOut (other);
    }
}
} // namespace qn
