#pragma once

#include <array>

namespace qn
{
// The true peak of one channel (ITU-R BS.1770-4, Annex 2): the largest magnitude of the
// signal oversampled four times below 96 kHz, twice below 192 kHz, and of the samples
// themselves above, by a 49-tap Hann-windowed sinc, as the reference meters do. The file is
// in memory, so a range is scanned without state: the samples before it (zeros before the
// file's start) feed the filter, and ranges scanned on different threads add up exactly.
// Any thread; an instance is read-only after construction.
class TruePeak
{
public:
    explicit TruePeak (double sampleRate);

    // The largest magnitude of the oversampled signal at frames [from, to) of `channel`,
    // which holds `frames` samples. Stretches whose samples cannot reach `atLeast` through the
    // filter are skipped, as they cannot raise the answer: the result is max (atLeast, peak).
    float scan (const float* channel, int frames, int from, int to, float atLeast = 0.0f) const;

    // The most the filter can amplify a sample, as the sum of a phase's magnitudes.
    float mostGain() const { return gainBound; }

private:
    // The oversampled values between each sample and the next: coefficient k of a phase
    // multiplies the sample k frames back. (The phase that lands on the samples themselves is
    // the sample peak.)
    static constexpr int mostTaps = 24;
    using Phase = std::array<float, mostTaps>;

    float scanChunk (const float* channel, int from, int to) const;

    // Four times oversampled: three phases of 12 taps; twice: one of 24.
    std::array<Phase, 3> phases {};
    int phaseCount = 0;
    int history = 0;
    float gainBound = 1.0f;
};
} // namespace qn
