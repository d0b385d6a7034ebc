#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

namespace qn
{
// A pad's loudness as its two output channels carry it at level 0 dB.
struct LoudnessFigures
{
    // Integrated loudness (ITU-R BS.1770-4, EBU R128 gating); none when no 400 ms block of the
    // file rises above the absolute gate (silence, a file shorter than one block).
    std::optional<double> lufs;
    // The larger true peak of the two channels, in dBTP.
    double truePeakDb = -HUGE_VAL;

    bool operator== (const LoudnessFigures& o) const { return lufs == o.lufs && truePeakDb == o.truePeakDb; }
};

// The loudness targets a player can be set to: the "Loudness" parameter's choices after Off.
inline constexpr std::array<float, 5> loudnessTargets { -14.0f, -16.0f, -18.0f, -20.0f, -23.0f };
inline constexpr int loudnessChoices = (int) loudnessTargets.size() + 1;
// No boost lifts a true peak above the ceiling, and none is larger than the most.
inline constexpr double truePeakCeilingDb = -1.0;
inline constexpr double mostBoostDb = 20.0;

// The gain in dB that brings a pad from its loudness to the target. A boost stops where the
// true peak meets the ceiling (a pad whose peak is there already is not turned down for it);
// a cut is taken as the target asks. A pad that could not be measured keeps 0 dB.
inline double loudnessGainDb (const LoudnessFigures& figures, double targetLufs)
{
    if (! figures.lufs.has_value() || ! std::isfinite (*figures.lufs) || std::isnan (figures.truePeakDb))
        return 0.0;
    const auto wanted = std::min (targetLufs - *figures.lufs, mostBoostDb);
    if (wanted <= 0.0)
        return wanted;
    return std::clamp (truePeakCeilingDb - figures.truePeakDb, 0.0, wanted);
}

// The file a measurement was made of, as it was when read: a stored measurement is trusted
// only while the file still has the same size and modification time.
struct FileStamp
{
    juce::int64 bytes = -1;
    juce::int64 modifiedMs = 0;

    static FileStamp of (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};
        return { file.getSize(), file.getLastModificationTime().toMilliseconds() };
    }
    bool isKnown() const { return bytes >= 0; }
    bool operator== (const FileStamp& o) const { return bytes == o.bytes && modifiedMs == o.modifiedMs; }
};

// A measurement as sessions and presets keep it, with the file it belongs to.
struct StoredLoudness
{
    FileStamp stamp;
    LoudnessFigures figures;
};

// A sample's loudness, measured once after the sample is decoded, perhaps while it already
// plays. Written once, by whoever measures it (a loader thread); read on any thread, the
// audio thread among them, which takes only the gain for the target in force.
class MeasuredLoudness
{
public:
    enum class State { pending, measured };

    MeasuredLoudness()
    {
        for (auto& gain : gains)
            gain.store (1.0f, std::memory_order_relaxed);
    }

    void set (const LoudnessFigures& measured)
    {
        figures = measured;
        for (size_t i = 1; i < gains.size(); ++i)
            gains[i].store ((float) std::pow (10.0, loudnessGainDb (measured, (double) loudnessTargets[i - 1]) / 20.0),
                            std::memory_order_relaxed);
        state.store (State::measured, std::memory_order_release);
    }

    // None while the measurement is still to come.
    std::optional<LoudnessFigures> get() const
    {
        if (state.load (std::memory_order_acquire) != State::measured)
            return std::nullopt;
        return figures;
    }

    // The linear gain for a choice of the "Loudness" parameter (0, Off, is always 1); 1 until
    // measured.
    float gain (int choice) const noexcept
    {
        return gains[(size_t) std::clamp (choice, 0, loudnessChoices - 1)].load (std::memory_order_relaxed);
    }

private:
    std::atomic<State> state { State::pending };
    LoudnessFigures figures;
    std::array<std::atomic<float>, loudnessChoices> gains;
};
} // namespace qn
