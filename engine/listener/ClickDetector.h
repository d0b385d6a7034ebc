#pragma once

#include <cstddef>
#include <vector>

#include "engine/Realtime.h"

namespace qn
{
// A measurement click found in the input.
struct HeardClick
{
    // Where the click's centre passed, in frames since reset, to a fraction of a frame: the
    // same point of the click that the player stamps when it sends one.
    double frame = 0.0;
    // The click's amplitude in dB: a click of peak 0.5 at unit gain reads about -6 dB.
    float levelDb = 0.0f;
};

// Finds the 4 kHz measurement clicks in a mono signal. Each frame's input is correlated with
// the click's waveform and with its quadrature twin; the length of that pair is the envelope
// of the matched filter, which peaks where a click lines up with the waveform whatever its
// phase. A click is heard when the envelope rises well above the input's own noise floor; its
// peak is refined to a fraction of a frame by a parabola fitted (least squares) to the frames
// around the highest: the envelope's top is flat, and a fit over a sixteenth of the click's
// length keeps the input's noise from moving the vertex.
// After a click, echoes of it are ignored for half a second.
// Message thread, audio stopped: prepare. Audio thread: reset, process.
class ClickDetector
{
public:
    void prepare (double rate);

    // Forgets the signal so far: the noise floor is learnt again before anything is heard.
    void reset() noexcept QN_NONBLOCKING;

    // Reads numFrames frames, the first of them frame firstFrame since the caller's count
    // began; writes the clicks it found into heard (at most maxHeard) and returns how many.
    // Frames must follow on from the last call; after a gap, reset first.
    int process (const float* input, int numFrames, long long firstFrame, HeardClick* heard,
                 int maxHeard) noexcept QN_NONBLOCKING;

    int waveLength() const noexcept { return length; }

private:
    double envelopeSquared() const noexcept QN_NONBLOCKING;
    void push (float sample) noexcept QN_NONBLOCKING;
    HeardClick heardPeak() const noexcept QN_NONBLOCKING;
    // The envelope `age` frames ago (0 is this frame's).
    double envelopeAgo (int age) const noexcept { return envelopes[(size_t) ((envelopeWrite + fitSpan - 1 - age) % fitSpan)]; }

    std::vector<float> inPhase;
    std::vector<float> quadrature;
    // The last `length` input frames, written twice so that a window is always contiguous.
    std::vector<float> history;
    int length = 8;
    int padded = 8;
    int centre = 4;
    int write = 0;
    double normSquared = 1.0;
    double sampleRate = 48000.0;

    long long warmUpFrames = 0;
    long long framesSinceReset = 0;
    long long quietFrames = 0;
    long long quietUntil = 0;
    double noiseFloor = 0.0;
    double noiseFollow = 0.0;
    double minimumSquared = 0.0;

    // The last fitSpan envelopes, and the ones around the peak being followed, from
    // fitHalf frames before it to fitHalf after.
    int fitHalf = 1;
    int fitSpan = 3;
    std::vector<double> envelopes;
    int envelopeWrite = 0;
    std::vector<double> aroundPeak;
    bool following = false;
    bool aroundPeakKnown = false;
    long long peakFrame = 0;
    double peak = 0.0;
};
} // namespace qn
