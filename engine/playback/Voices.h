#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>

#include "engine/Realtime.h"
#include "engine/pads/PadBank.h"
#include "engine/playback/CommandQueue.h"
#include "engine/stream/DiskStreamer.h"

namespace qn
{
// A pad's switches and level as the audio thread reads them for one block.
struct PadControls
{
    float gainDb = 0.0f;
    bool keep = false;
    bool loop = false;
    bool noTrigger = false;
};

// The parameters the voices read, through their raw values: each is read where it is needed,
// so that a block reads only what its voices use. Built once; read on any thread.
class VoiceControls
{
public:
    using Value = const std::atomic<float>*;
    struct PadValues
    {
        Value gainDb;
        Value keep;
        Value loop;
        Value noTrigger;
    };

    VoiceControls (const std::array<PadValues, numPads>& padValues, Value fadeOut, Value fadeAll,
                   Value loudnessTarget) noexcept
        : pads (padValues), fadeOutValue (fadeOut), fadeAllValue (fadeAll), loudnessValue (loudnessTarget)
    {
    }

    float gainDb (size_t pad) const noexcept { return pads[pad].gainDb->load(); }
    bool keep (size_t pad) const noexcept { return pads[pad].keep->load() > 0.5f; }
    bool loop (size_t pad) const noexcept { return pads[pad].loop->load() > 0.5f; }
    bool noTrigger (size_t pad) const noexcept { return pads[pad].noTrigger->load() > 0.5f; }
    float fadeOutMs() const noexcept { return fadeOutValue->load(); }
    float fadeAllSeconds() const noexcept { return fadeAllValue->load(); }
    // The "Loudness" choice: 0 is Off, then the targets in their order.
    int loudnessChoice() const noexcept { return (int) loudnessValue->load(); }

    PadControls pad (size_t p) const noexcept { return { gainDb (p), keep (p), loop (p), noTrigger (p) }; }

private:
    std::array<PadValues, numPads> pads;
    Value fadeOutValue;
    Value fadeAllValue;
    Value loudnessValue;
};

// The sixteen voices: starting and stopping pads, fades, FADE ALL, STOP ALL and the mix.
// Any thread: request and the reports (isPlaying, progress, the pending requests). Message
// thread, with the audio stopped: prepare. Audio thread: everything else.
class Voices
{
public:
    // A pad's in and out points in ms of its sound (out negative: its end), kept as one word
    // so that no start reads one pad's in point with another's out point.
    struct Trim
    {
        int32_t inMs = 0;
        int32_t outMs = -1;

        uint64_t packed() const noexcept { return ((uint64_t) (uint32_t) inMs << 32) | (uint32_t) outMs; }
        static Trim unpacked (uint64_t word) noexcept { return { (int32_t) (uint32_t) (word >> 32), (int32_t) (uint32_t) word }; }
    };

    struct Voice
    {
        std::shared_ptr<const Sample> sample;
        double pos = 0.0;
        float level = 0.0f;
        float gain = 1.0f;
        float fadeStep = 0.0f;
        bool playing = false;
        bool fading = false;
        bool fadeAll = false;
        // Fading in from a start: the level rises by riseStep a frame up to 1, summed in double
        // precision so that a long fade ends on its frame.
        bool rising = false;
        double riseStep = 0.0;
        double riseLevel = 0.0;
        // A restart's crossfade: the sound it left, read on at tailPos and falling from
        // tailLevel to silence over tailTotal frames while the new start rises over the same.
        double tailPos = 0.0;
        int tailFrames = 0;
        int tailTotal = 0;
        float tailLevel = 0.0f;
        // A long file past its head fades out first, and is fired again once silent.
        bool restartWhenSilent = false;
        // The voice's way to a long file's frames past its head; it moves with the voice.
        StreamSlot* slot = nullptr;
        // Where the same sound at another rate is read ahead (`next`) while the voice plays on
        // in its sample: the voice moves into it once its frames are in hand, without a gap.
        StreamSlot* spare = nullptr;
        std::shared_ptr<const Sample> next;
        // The slot's count of frames played as silence, as this pad's report last took it.
        int64_t starvedSeen = 0;
        // The pad's trim as the voice started: in and out points in ms (out negative: the end).
        Trim trim;
        // A start whose first frames come from disk: silent, and not counted as starved,
        // until they are in hand.
        bool awaitingDisk = false;
    };

    // The frames [begin, end) of a sound that a voice plays: its trim, on whole frames of that
    // sound, at least one frame.
    struct Range
    {
        double begin = 0.0;
        double end = 0.0;
    };
    // An in point at or past the sound's end (a file relinked or replaced by a shorter one)
    // is no trim: the pad plays the whole sound rather than a frame of it.
    static Range rangeIn (Trim trim, const Sample& sound) noexcept
    {
        const auto frames = (double) sound.frames();
        const auto perMs = sound.sampleRate * 0.001;
        auto begin = std::max (0.0, std::round ((double) trim.inMs * perMs));
        if (begin >= frames)
            return { 0.0, frames };
        const auto end = trim.outMs < 0 ? frames : std::clamp (std::round ((double) trim.outMs * perMs), begin + 1.0, frames);
        return { begin, end };
    }
    static Range rangeIn (const Voice& v, const Sample& sound) noexcept { return rangeIn (v.trim, sound); }

    // The same instant in the sound at another rate, on the nearest whole frame (a voice at the
    // host's rate then reads its frames as they are), and never before the voice's range there
    // (rounded on its own, it can fall a frame before).
    static double positionIn (const Voice& v, const Sample& other) noexcept
    {
        return std::max (std::round (v.pos * other.sampleRate / v.sample->sampleRate), rangeIn (v, other).begin);
    }

    // The shortest fade out, so that a stop never clicks.
    static constexpr double minFadeSeconds = 0.005;
    // A start with less of its sound than this in memory waits, silent, for the disk's first
    // frames, instead of playing the little it has and then a gap.
    static constexpr double startAhead = 0.1;

    // Long files are read through `open`; by default, the files themselves.
    explicit Voices (StreamOpener open = {});

    // Asks the audio thread to carry out the command at its next block, after those asked
    // before it (see PadCommand.h for what each does). A pad's command out of range asks
    // nothing. False when too many commands wait (blocks have stopped coming): the command is
    // lost, except STOP ALL and FADE ALL, which are then carried out after all the others.
    bool request (PadCommand command) noexcept QN_NONBLOCKING;
    void fire (int pad) noexcept QN_NONBLOCKING { request ({ PadCommand::Kind::fire, pad }); }
    void stop (int pad) noexcept QN_NONBLOCKING { request ({ PadCommand::Kind::stop, pad }); }
    void requestStopAll() noexcept QN_NONBLOCKING { request ({ PadCommand::Kind::stopAll, -1 }); }
    void requestFadeAll() noexcept QN_NONBLOCKING { request ({ PadCommand::Kind::fadeAll, -1 }); }

    // Any thread: what a fire of the pad does while it sounds: fades it out (the default), does
    // nothing, or starts it again from the start, crossfading over restartSeconds.
    enum class SecondPress : uint8_t { stop, ignore, restart };
    static constexpr double restartSeconds = 0.005;
    void setSecondPress (int pad, SecondPress press) noexcept
    {
        if ((unsigned) pad < (unsigned) numPads)
            secondPresses[(size_t) pad].store (press, std::memory_order_relaxed);
    }
    // Any thread: the pad's own fades, in ms: in at every start (0: at once), out at every
    // stop (negative: the Fade Out time of the show). Taken at the next start or stop.
    void setFades (int pad, float fadeInMs, float fadeOutMs) noexcept
    {
        if ((unsigned) pad >= (unsigned) numPads)
            return;
        fadeInTimes[(size_t) pad].store (fadeInMs, std::memory_order_relaxed);
        fadeOutTimes[(size_t) pad].store (fadeOutMs, std::memory_order_relaxed);
    }

    // Any thread: the pad's in and out points, in ms of its sound (out negative: its end);
    // taken at the next start. A voice plays, loops and reports its progress between them.
    void setTrim (int pad, Trim trim) noexcept;
    // Any thread: the trim the pad's voice last started with; its progress counts between
    // these points while it sounds.
    Trim playingTrim (int pad) const noexcept;

    bool isPlaying (int pad) const noexcept;
    // How far the pad has played between its in and out points, 0 to 1; 0 while it is silent.
    float progress (int pad) const noexcept;
    // Commands not carried out yet: fires of the pad (a start that waits for the pads' lock
    // included), stops of the pad, STOP ALL and FADE ALL.
    int pendingTriggers (int pad) const noexcept;
    int pendingStops (int pad) const noexcept;
    bool stopAllPending() const noexcept;
    bool fadeAllPending() const noexcept;
    // For a pad playing a long file: the frames it has played as silence because the disk
    // had not read them yet (counted since the processor began), and whether its file went
    // away or changed while it played.
    int64_t starvedFrames (int pad) const noexcept;
    StreamSlot::Fault streamFault (int pad) const noexcept;

    // Sizes the mix for blocks of up to maxBlock frames.
    void prepare (double rate, int maxBlock);

    // audio thread, in this order once per block:
    // Moves voices with swapped pads; stops a voice whose pad no longer publishes its sample,
    // and moves one whose pad publishes its sound at another rate into it.
    void followPads (PadBank& pads) noexcept QN_NONBLOCKING;
    // Carries out the commands in the order they were made: starts, fades and stops voices.
    void takeRequests (PadBank& pads, const VoiceControls& controls) noexcept QN_NONBLOCKING;
    // Only while the host renders offline, before mix: waits (a second at most) until every voice
    // playing a long file has the frames of the block in hand, so that a render has no gap
    // however slow the disk. A show's blocks never wait: their voices play silence instead.
    void waitForDisk (int numFrames, const VoiceControls& controls) noexcept;
    // Mixes the playing voices into the mix; true when one that may trigger the automixer sounds.
    bool mix (int numFrames, const VoiceControls& controls) noexcept QN_NONBLOCKING;

    // The mixed block, two channels of the frames the last mix wrote.
    const float* mixLeft() const noexcept { return mixBuffer.getReadPointer (0); }
    const float* mixRight() const noexcept { return mixBuffer.getReadPointer (1); }

    // audio thread (or a test driving it)
    const Voice& voice (int pad) const noexcept { return voices[(size_t) pad]; }

private:
    void apply (PadCommand command, PadBank& pads, const VoiceControls& controls, float fadeAllRate) noexcept QN_NONBLOCKING;
    void fadeOut (Voice& v) noexcept QN_NONBLOCKING;
    // Forgets a start that waited for the pads; false when none did.
    bool dropWaitingStart (size_t pad) noexcept QN_NONBLOCKING;
    // Starts the pad between the points of `trim` (a Trim's word, read once by the caller).
    void start (int pad, PadBank& pads, const VoiceControls& controls, uint64_t trim) noexcept QN_NONBLOCKING;
    void start (int pad, PadBank& pads, const VoiceControls& controls) noexcept QN_NONBLOCKING
    {
        start (pad, pads, controls, trims[(size_t) pad].load (std::memory_order_relaxed));
    }
    // Whether a start at `pos` of the sound has its first frames from disk only.
    static bool startsFromDisk (double pos, const Sample& sound) noexcept
    {
        return sound.stream != nullptr && pos + startAhead * sound.sampleRate >= (double) sound.inMemory();
    }
    // A fire of a sounding pad set to restart.
    void restart (int pad, PadBank& pads, const VoiceControls& controls) noexcept QN_NONBLOCKING;
    std::atomic<int32_t>& pendingCount (PadCommand command) noexcept QN_NONBLOCKING;

    std::array<Voice, numPads> voices;
    CommandQueue commands;
    std::array<std::atomic<int32_t>, numPads> firesPending {};
    std::array<std::atomic<int32_t>, numPads> stopsPending {};
    std::atomic<int32_t> stopAllsPending { 0 };
    std::atomic<int32_t> fadeAllsPending { 0 };
    // STOP ALL and FADE ALL that found the queue full, carried out after it.
    std::atomic<bool> stopAllOverflow { false };
    std::atomic<bool> fadeAllOverflow { false };
    // audio thread: starts that found the pads being changed, carried out first next block.
    std::array<bool, numPads> startWaiting {};
    std::array<std::atomic<SecondPress>, numPads> secondPresses {};
    std::array<std::atomic<float>, numPads> fadeInTimes {};
    std::array<std::atomic<float>, numPads> fadeOutTimes {};
    std::array<std::atomic<uint64_t>, numPads> trims {};
    std::array<std::atomic<uint64_t>, numPads> trimReport {};
    // Pads whose in point lies near or past a long file's head.
    std::array<std::atomic<bool>, numPads> startsLate {};
    std::array<std::atomic<bool>, numPads> playingReport {};
    std::array<std::atomic<float>, numPads> progressReport {};
    std::array<std::atomic<int64_t>, numPads> starvedReport {};
    std::array<std::atomic<StreamSlot::Fault>, numPads> faultReport {};
    StreamSlots slots;
    juce::AudioBuffer<float> mixBuffer;
    double sampleRate = 48000.0;
};
} // namespace qn
