#pragma once

#include <functional>

namespace qn
{
// The K-weighted energy of a stereo pair in 100 ms steps (ITU-R BS.1770-4): the pre-filter
// (a high shelf of +4 dB above about 1.7 kHz) and the RLB high-pass (38 Hz), made for the
// file's rate by the bilinear transform, then the sum of both channels' squares over each
// step's frames. The steps are what the gating blocks are made of (four to a block).
//
// The filter is recursive, so a stretch cannot start cold in the middle of a file: each
// stretch is fed from two steps before its first (the high-pass's slowest pole has fallen
// below 1e-15 by then), or from the file's start, which is silent before it. Two stretches
// run side by side in one vector register, both channels each: no frame waits on the one
// before it for more than one multiply-add, where a channel-by-channel loop waits on four.
//
// Any thread; an instance is read-only after construction. The caller's thread should run
// with denormals flushed (the filter's tail after a sound decays through them).
class KWeighting
{
public:
    // Said after every few steps with how many frames were done; false stops the work.
    using Advance = std::function<bool (int frames)>;

    // A rate from 8 kHz up: below it the shelf would stand above half the rate.
    explicit KWeighting (unsigned long sampleRate);

    static constexpr unsigned long lowestRate = 8000;

    // Frames in a step: 100 ms, rounded to the nearest frame.
    int stepFrames() const { return step; }

    // Writes to energies[k - fromStep] the energy of step k for every k in [fromStep, toStep)
    // of a pair of channels of `frames` frames. A step past the file's last frame counts the
    // frames it has and silence for the rest. A NaN or infinite sample makes its step's
    // energy (and later ones) NaN or infinite. False when `advance` said stop.
    bool measureSteps (const float* left, const float* right, int frames, int fromStep, int toStep,
                       double* energies, const Advance& advance = {}) const;

    // The same with only the plain vector code, whatever the processor offers: the wide path
    // is checked against it.
    bool measureStepsPlain (const float* left, const float* right, int frames, int fromStep, int toStep,
                            double* energies) const;

    struct Coefficients
    {
        // Shelf: b0, b1, b2, a1, a2; high-pass (its numerator is 1, -2, 1): a1, a2.
        double shelf[5];
        double highPass[2];
    };

private:
    bool measure (const float* left, const float* right, int frames, int fromStep, int toStep, double* energies,
                  const Advance& advance, bool wide) const;

    Coefficients coefficients {};
    int step = 1;
};
} // namespace qn
