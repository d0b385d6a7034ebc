#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

#include "engine/loudness/Loudness.h"
#include "engine/pads/Outline.h"
#include "engine/relink/Fingerprint.h"
#include "engine/stream/StreamSource.h"

namespace qn
{
// The pads come in pages of sixteen, as the tiles and MIDI notes 36 to 51 show them; page 1's
// are the ones the host's parameters address.
constexpr int padsPerPage = 16;
constexpr int numPages = 8;
constexpr int numPads = padsPerPage * numPages;
constexpr int hostedPads = padsPerPage;

// Files longer than this play from disk, with only their first seconds in memory: the pads
// fired most (jingles, stings, beds) stay whole in memory and never wait on a disk, while a
// long music bed or a pre-produced segment costs a few megabytes instead of hundreds.
constexpr double streamAfterSeconds = 30.0;
// The head a long file keeps in memory: a fire sounds at once from it while the disk thread
// opens the file and reads ahead, which takes milliseconds even with sixteen at once.
constexpr double streamHeadSeconds = 5.0;

// A pad's decoded file: two channels at `sampleRate` (the host's, once converted; the file's
// own until then), followed by two zero frames so that playback can interpolate past the last
// frame without a test. A long file's sample holds only its head, followed by the two frames
// after it, and the rest is read from disk as it plays (`stream`).
struct Sample
{
    juce::AudioBuffer<float> buffer;
    std::shared_ptr<const StreamSource> stream;
    double sampleRate = 0.0;
    // The decode the sound came from: a conversion to another rate keeps it, so that a voice
    // sounding in one version goes on in the other.
    uint64_t sound = 0;
    // The file as it was when it was read.
    FileStamp stamp;
    // The file's print, with the frames it decoded to; bytes negative when it could not be read.
    Fingerprint print;
    // Measured once, perhaps after the sample was published; the voices take its gain.
    MeasuredLoudness loudness;
    // Its waveform's outline, for the window: one for the sound, shared by its versions at
    // other rates, so that it is made once.
    std::shared_ptr<SampleOutline> outline = std::make_shared<SampleOutline>();

    // Frames of sound, without the two spare ones.
    int frames() const noexcept { return stream != nullptr ? (int) stream->description().frames : inMemory(); }
    // The frames in `buffer`: all of them, or a long file's head.
    int inMemory() const noexcept { return buffer.getNumSamples() - 2; }
};
} // namespace qn
