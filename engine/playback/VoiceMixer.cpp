#include "engine/Levels.h"
#include "engine/playback/InterpolatedMix.h"
#include "engine/playback/Voices.h"

#include <cmath>

namespace qn
{
namespace
{
constexpr float gainFollow = 0.002f;
// A voice whose file went away while it played ends this fast.
constexpr double faultFadeSeconds = 0.01;

using Voice = Voices::Voice;

// What a voice reads during a block: fixed for the block.
struct Stream
{
    const float* left = nullptr;
    const float* right = nullptr;
    double ratio = 0.0;
    // The voice plays the frames [begin, length): its trim.
    double begin = 0.0;
    double length = 0.0;
    float target = 1.0f;
    bool loop = false;
    // Frames readable at left and right: all of them, or a long file's head, after which its
    // slot has the rest.
    double inMemory = 0.0;
    StreamSlot* slot = nullptr;
    // Whether left and right index the sound in memory from its first frame, where a restart's
    // crossfade reads the sound it left (false for a piece read from disk).
    bool fromFirstFrame = true;
};

// The pad's level and the gain toward the loudness target make one target for the gain
// follower, so that a change of either glides.
// A long file trimmed to end inside its head plays from memory alone.
Stream streamOf (const Voice& v, double hostRate, float gainDb, int loudnessChoice, bool loop) noexcept
{
    const auto& sample = *v.sample;
    const auto& audio = sample.buffer;
    const auto range = Voices::rangeIn (v, sample);
    const auto fromDisk = sample.stream != nullptr && range.end > (double) sample.inMemory();
    return { audio.getReadPointer (0), audio.getReadPointer (1), sample.sampleRate / hostRate, range.begin, range.end,
             padGain (gainDb) * sample.loudness.gain (loudnessChoice), loop, (double) sample.inMemory(),
             fromDisk ? v.slot : nullptr };
}

// Once the gain has settled (the follower no longer moves it) and no fade runs, the amplitude
// is the same for every frame, and the simpler loops give the same samples.
bool isSteady (const Voice& v, const Stream& s) noexcept
{
    return ! v.fading && ! v.rising && v.tailFrames == 0 && v.gain + (s.target - v.gain) * gainFollow == v.gain;
}

// A steady voice that can neither wrap nor end within the chunk takes the vector path, with
// its positions summed beside the other pads'. The margin of one frame is far above the
// rounding of a chunk's sums.
bool staysInside (const Voice& v, const Stream& s, int numFrames) noexcept
{
    constexpr double indexLimit = 2147483646.0;
    return v.pos + s.ratio * numFrames + 1.0 < std::min (s.inMemory, s.length) && s.length < indexLimit;
}

// Asks for the cache lines that the stream reads in the next chunk; the lines of this one were
// asked for a chunk earlier. Sixteen pads read 32 streams at once, more than the processor's own
// prefetchers follow: without this, the loads of a chunk wait on memory one after another.
void prefetchNextChunk (const Stream& s, double pos, int numFrames) noexcept
{
    constexpr int floatsPerLine = 64 / (int) sizeof (float);
    // A stream that skips whole lines between frames would ask for many it never reads.
    if (s.ratio > floatsPerLine)
        return;
    const auto span = s.ratio * numFrames;
    const auto end = std::min (pos + 2.0 * span, s.inMemory) + 2.0;
    for (auto i = (int64_t) (pos + span); (double) i < end; i += floatsPerLine)
    {
        __builtin_prefetch (s.left + i);
        __builtin_prefetch (s.right + i);
    }
}

// A voice at the host's rate (its file converted as it loaded) on a whole frame reads its
// frames as they are. The interpolation would give the same sums: a fraction of zero adds
// nothing to a frame.
bool readsWholeFrames (const Voice& v, const Stream& s) noexcept
{
    return s.ratio == 1.0 && v.pos == std::floor (v.pos);
}

// A plain loop, built without fused multiply-adds like the interpolating paths, so that the
// sums are theirs on every platform; the compiler vectorises it.
void mixWholeFrames (const float* left, const float* right, float* outLeft, float* outRight, int numFrames, float a) noexcept
{
    for (int k = 0; k < numFrames; ++k)
    {
        outLeft[k] += a * left[k];
        outRight[k] += a * right[k];
    }
}

float steadyAmplitude (const Voice& v) noexcept
{
    return v.gain * (v.fadeAll ? v.level * v.level : v.level);
}

// The voice's state lives in locals during a block, so that the compiler keeps it in
// registers instead of reloading it after every store to the mix.
struct Cursor
{
    double pos;
    bool playing = true;

    // Wraps a looping voice back to its begin or ends a finished one; false when the voice
    // stopped.
    bool keepInside (const Stream& s) noexcept
    {
        if (pos < s.length)
            return true;
        if (! s.loop)
        {
            playing = false;
            return false;
        }
        while (pos >= s.length)
            pos -= s.length - s.begin;
        return true;
    }

    void addFrame (const float* left, const float* right, float& outLeft, float& outRight, float a) const noexcept
    {
        const auto i = (int64_t) pos;
        const auto f = (float) (pos - (double) i);
        outLeft += a * (left[i] + (left[i + 1] - left[i]) * f);
        outRight += a * (right[i] + (right[i + 1] - right[i]) * f);
    }
};

void mixSteady (Voice& v, const Stream& s, float* mixLeft, float* mixRight, int numFrames) noexcept
{
    const auto a = steadyAmplitude (v);
    Cursor c { v.pos };
    for (int k = 0; k < numFrames; ++k)
    {
        if (! c.keepInside (s))
            break;
        c.addFrame (s.left, s.right, mixLeft[k], mixRight[k], a);
        c.pos += s.ratio;
    }
    v.pos = c.pos;
    v.playing = c.playing;
}

void mixChanging (Voice& v, const Stream& s, float* mixLeft, float* mixRight, int numFrames, float fadeOutStep) noexcept
{
    Cursor c { v.pos };
    auto level = v.level;
    auto gain = v.gain;
    const auto step = v.fadeStep > 0.0f ? v.fadeStep : fadeOutStep;
    for (int k = 0; k < numFrames; ++k)
    {
        if (! c.keepInside (s))
            break;

        if (v.fading)
        {
            level -= step;
            if (level <= 0.0f)
            {
                c.playing = false;
                break;
            }
        }
        else if (v.rising)
        {
            v.riseLevel += v.riseStep;
            // Within a rounding of 1 counts as there: the ramp ends on its last frame.
            v.rising = v.riseLevel < 1.0 - 1e-9;
            level = v.rising ? (float) v.riseLevel : 1.0f;
        }

        gain += (s.target - gain) * gainFollow;
        c.addFrame (s.left, s.right, mixLeft[k], mixRight[k], gain * (v.fadeAll ? level * level : level));
        c.pos += s.ratio;

        if (v.tailFrames > 0)
        {
            // The sound a restart left, falling to silence as the new start rises.
            if (s.fromFirstFrame && v.tailPos < s.inMemory)
                Cursor { v.tailPos }.addFrame (s.left, s.right, mixLeft[k], mixRight[k],
                                               gain * v.tailLevel * (float) v.tailFrames / (float) v.tailTotal);
            v.tailPos += s.ratio;
            if (s.loop && v.tailPos >= s.length)
                v.tailPos -= s.length - s.begin;
            --v.tailFrames;
        }
    }
    v.pos = c.pos;
    v.playing = c.playing;
    v.level = level;
    v.gain = gain;
}

// The frames a streamed voice needs in hand for a block of `numFrames` read `ratio` frames a
// frame: those it reads (a frame and the one after), and before them, while its start waits
// for the disk, the rest of its head; as many as the ring can hold.
int64_t framesWanted (const Voice& v, double ratio, int numFrames) noexcept
{
    const auto rest = v.awaitingDisk ? std::max<int64_t> (0, (int64_t) v.sample->inMemory() - (int64_t) v.pos) : 0;
    return std::min<int64_t> (rest + (int64_t) std::ceil ((double) numFrames * ratio) + 2,
                              (StreamSlot::ringBlocks - 1) * StreamSlot::blockFrames);
}

// A voice past its head reads its frames piece by piece: the head, then each block the disk
// has read, through the same per-frame paths as a sound held whole (so the same samples). A
// block not read yet plays as silence and the voice holds its place, so that nothing of the
// sound is lost: it goes on where it was once the disk catches up.
void mixFromDisk (Voice& v, const Stream& s, float* mixLeft, float* mixRight, int numFrames, float fadeOutStep) noexcept
{
    // A start whose first frames come from disk waits for them, silent and not counted as
    // starved (it was never heard); a stop before they came ends it unheard.
    if (v.awaitingDisk)
    {
        if (v.fading)
        {
            v.playing = false;
            return;
        }
        if (! s.slot->holds ((int64_t) v.pos, framesWanted (v, s.ratio, numFrames), s.loop))
            return;
        v.awaitingDisk = false;
    }
    for (int k = 0; k < numFrames && v.playing;)
    {
        if (v.pos >= s.length)
        {
            if (! s.loop)
            {
                v.playing = false;
                break;
            }
            while (v.pos >= s.length)
                v.pos -= s.length - s.begin;
            s.slot->wrapped();
        }
        const auto frame = (int64_t) v.pos;
        StreamSlot::Piece piece { s.left, s.right, 0, (int64_t) s.inMemory };
        if (frame >= piece.end && ! s.slot->piece (frame, piece))
        {
            const auto missing = numFrames - k;
            if (s.slot->fault() == StreamSlot::Fault::none)
                s.slot->addStarved (missing);
            // A stop goes on through the silence, so that it ends when it would have.
            if (v.fading)
            {
                const auto step = v.fadeStep > 0.0f ? v.fadeStep : fadeOutStep;
                v.level -= step * (float) missing;
                v.playing = v.level > 0.0f;
            }
            break;
        }
        // The frames whose reads (a frame and the one after it) stay inside the piece, up to
        // the end of the range (where the next lap wraps in the loop above).
        const auto room = std::min ((double) (piece.end - 1), s.length - 1.0) - v.pos;
        const auto frames = (int) std::clamp (std::floor (room / s.ratio) + 1.0, 1.0, (double) (numFrames - k));
        // The piece's pointers, moved so that the voice's own position indexes them.
        auto here = s;
        here.fromFirstFrame = frame < (int64_t) s.inMemory;
        here.left = reinterpret_cast<const float*> (reinterpret_cast<uintptr_t> (piece.left) - (uintptr_t) piece.first * sizeof (float));
        here.right = reinterpret_cast<const float*> (reinterpret_cast<uintptr_t> (piece.right) - (uintptr_t) piece.first * sizeof (float));
        if (isSteady (v, here))
            mixSteady (v, here, mixLeft + k, mixRight + k, frames);
        else
            mixChanging (v, here, mixLeft + k, mixRight + k, frames, fadeOutStep);
        k += frames;
    }
}

// The frames of its sound a voice reads in a block: those it plays and the one after.
int64_t framesRead (int numFrames, const Sample& sample, double hostRate) noexcept
{
    return (int64_t) std::ceil ((double) numFrames * sample.sampleRate / hostRate) + 2;
}

// Before a streamed voice's block: the disk thread learns where it reads and whether it loops;
// a file gone or changed while it played ends the voice with a short fade.
void followDisk (Voice& v, const Stream& s, double sampleRate) noexcept
{
    s.slot->setLoop (s.loop);
    s.slot->reached ((int64_t) v.pos);
    if (! v.fading && s.slot->fault() != StreamSlot::Fault::none)
    {
        v.fading = true;
        v.fadeStep = v.level / (float) (faultFadeSeconds * sampleRate);
    }
}

// A voice whose sound waits at another rate (`next`) moves into it once the frames of this
// block are in hand there, from the same instant; one whose new stream cannot be read plays
// on in its own.
void handOver (Voice& v, int numFrames, double hostRate, bool loop) noexcept
{
    if (v.next == nullptr)
        return;
    if (v.spare->fault() != StreamSlot::Fault::none)
    {
        v.next.reset();
        v.spare->stop();
        return;
    }
    const auto pos = Voices::positionIn (v, *v.next);
    const auto span = framesRead (numFrames, *v.next, hostRate);
    v.spare->setLoop (loop);
    v.spare->reached ((int64_t) pos);
    if (! v.spare->holds ((int64_t) pos, span, loop))
        return;
    v.pos = pos;
    v.sample = std::move (v.next);
    // A restart's tail reads the sound it left: it ends with that sound.
    v.tailFrames = 0;
    std::swap (v.slot, v.spare);
    v.spare->stop();
    // Its new version may hold all it plays in memory.
    v.awaitingDisk = v.awaitingDisk && v.slot->isStreaming();
    v.starvedSeen = v.slot->starvedFrames();
}

static_assert (mixLanes == padsPerPage && numPads % mixLanes == 0);

// One lane per voice of a group of mixLanes pads (`voices` and `streams` point at its first).
void mixChunk (Voice* voices, const Stream* streams, float* mixLeft, float* mixRight, int numFrames,
               float fadeOutStep) noexcept
{
    std::array<bool, mixLanes> inside {};
    std::array<double, mixLanes> pos {};
    std::array<double, mixLanes> ratio {};
    for (size_t j = 0; j < mixLanes; ++j)
    {
        const auto& v = voices[j];
        const auto& s = streams[j];
        // A start waiting for the disk waits in mixFromDisk, even where its head would do.
        inside[j] = s.left != nullptr && v.playing && ! v.awaitingDisk && isSteady (v, s) && staysInside (v, s, numFrames);
        if (inside[j])
        {
            pos[j] = v.pos;
            ratio[j] = s.ratio;
        }
    }
    for (size_t j = 0; j < mixLanes; ++j)
        if (inside[j])
            prefetchNextChunk (streams[j], pos[j], numFrames);

    std::array<double, mixChunkFrames * mixLanes> positions;
    stepPositions (positions.data(), pos.data(), ratio.data(), numFrames);

    // Pad by pad, so that every frame of the mix adds up the pads in the same order.
    for (size_t j = 0; j < mixLanes; ++j)
    {
        auto& v = voices[j];
        const auto& s = streams[j];
        if (inside[j] && readsWholeFrames (v, s))
        {
            mixWholeFrames (s.left + (int64_t) v.pos, s.right + (int64_t) v.pos, mixLeft, mixRight, numFrames,
                            steadyAmplitude (v));
            v.pos = pos[j];
        }
        else if (inside[j])
        {
            mixInterpolated (positions.data() + j, s.left, s.right, mixLeft, mixRight, numFrames,
                                 steadyAmplitude (v));
            v.pos = pos[j];
        }
        else if (s.slot != nullptr && v.playing)
        {
            mixFromDisk (v, s, mixLeft, mixRight, numFrames, fadeOutStep);
        }
        else if (s.left != nullptr && v.playing)
        {
            if (isSteady (v, s))
                mixSteady (v, s, mixLeft, mixRight, numFrames);
            else
                mixChanging (v, s, mixLeft, mixRight, numFrames, fadeOutStep);
        }
    }
}
} // namespace

void Voices::waitForDisk (int numFrames, const VoiceControls& controls) noexcept
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 1000;
    for (size_t j = 0; j < (size_t) numPads; ++j)
    {
        const auto& v = voices[j];
        if (! v.playing || v.sample == nullptr || v.sample->stream == nullptr)
            continue;
        // The disk thread reads ahead of where the voice is now, not where it was a block ago;
        // a block longer than the ring holds waits for what the ring can hold.
        v.slot->setLoop (controls.loop (j));
        v.slot->reached ((int64_t) v.pos);
        const auto span = framesWanted (v, v.sample->sampleRate / sampleRate, numFrames);
        while (! v.slot->holds ((int64_t) v.pos, span, controls.loop (j)) && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (1);
        // A render moves into a sound waiting at another rate at once, as it would in time.
        if (v.next != nullptr)
        {
            const auto pos = (int64_t) positionIn (v, *v.next);
            v.spare->setLoop (controls.loop (j));
            v.spare->reached (pos);
            while (! v.spare->holds (pos, span, controls.loop (j)) && v.spare->fault() == StreamSlot::Fault::none
                   && juce::Time::getMillisecondCounter() < giveUp)
                juce::Thread::sleep (1);
        }
    }
}

bool Voices::mix (int numFrames, const VoiceControls& controls) noexcept QN_NONBLOCKING
{
    // The one allocation the audio thread may make: a block longer than announced.
    if (mixBuffer.getNumSamples() < numFrames)
    {
        QN_REALTIME_EXCEPTION;
        mixBuffer.setSize (2, numFrames);
    }
    mixBuffer.clear (0, numFrames);

    const auto fadeFrames = std::max ((double) controls.fadeOutMs() * 0.001, minFadeSeconds) * sampleRate;
    const auto fadeOutStep = (float) (1.0 / fadeFrames);

    const auto loudnessChoice = controls.loudnessChoice();
    std::array<Stream, numPads> streams {};
    for (size_t j = 0; j < (size_t) numPads; ++j)
    {
        auto& v = voices[j];
        if (v.playing && v.sample != nullptr)
        {
            handOver (v, numFrames, sampleRate, controls.loop (j));
            streams[j] = streamOf (v, sampleRate, controls.gainDb (j), loudnessChoice, controls.loop (j));
            if (streams[j].slot != nullptr)
                followDisk (v, streams[j], sampleRate);
        }
        else
        {
            report (playingReport[j], false);
        }
    }

    // The groups in which a voice sounds; chunk by chunk, group by group, so that every frame
    // of the mix adds up the pads in the same order.
    std::array<bool, numPads / mixLanes> sounding {};
    for (size_t j = 0; j < (size_t) numPads; ++j)
        sounding[j / mixLanes] = sounding[j / mixLanes] || voices[j].playing;
    for (int start = 0; start < numFrames; start += mixChunkFrames)
        for (size_t group = 0; group < sounding.size(); ++group)
            if (sounding[group])
                mixChunk (voices.data() + group * mixLanes, streams.data() + group * mixLanes,
                          mixBuffer.getWritePointer (0, start), mixBuffer.getWritePointer (1, start),
                          std::min (mixChunkFrames, numFrames - start), fadeOutStep);

    bool anyTrigger = false;
    for (size_t j = 0; j < (size_t) numPads; ++j)
    {
        auto& v = voices[j];
        const auto& stream = streams[j];
        // A long file that faded out for its restart starts again at the next block.
        if (v.restartWhenSilent && ! v.playing)
        {
            v.restartWhenSilent = false;
            request ({ PadCommand::Kind::fire, (int) j });
        }
        if (stream.left == nullptr)
            continue;

        report (playingReport[j], v.playing);
        report (progressReport[j],
                v.playing ? (float) ((v.pos - stream.begin) / std::max (stream.length - stream.begin, 1.0)) : 0.0f);
        if (stream.slot != nullptr)
        {
            if (const auto starved = v.slot->starvedFrames(); starved != v.starvedSeen)
            {
                report (starvedReport[j], starvedReport[j].load (std::memory_order_relaxed) + starved - v.starvedSeen);
                v.starvedSeen = starved;
            }
            // Kept once the voice has ended, for the message thread to mark the pad.
            if (const auto fault = v.slot->fault(); fault != StreamSlot::Fault::none)
                report (faultReport[j], fault);
        }

        if (! anyTrigger)
            anyTrigger = v.playing && ! controls.noTrigger (j);

        // Never the last holder: the pads' release pool keeps every sample.
        if (! v.playing)
        {
            v.sample.reset();
            v.next.reset();
            v.slot->stop();
            v.spare->stop();
        }
    }

    return anyTrigger;
}
} // namespace qn
