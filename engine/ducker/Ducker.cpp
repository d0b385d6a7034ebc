/*
 * Turns a yes-or-no duck request into a gain ramp on the audio. Each block picks a target in dB,
 * walks towards it frame by frame and keeps the level it reached in currentDb, so a change of
 * target in mid-move carries on from there without a jump.
 */
#include "engine/ducker/Ducker.h"

#include "engine/shared/SharedFiles.h"

#include <algorithm>
#include <cmath>

namespace qn
{
void Ducker::prepare (double rate) noexcept
{
    sampleRate = rate;
    currentDb = 0.0;
    report (ducking, false);
    report (reportedDb, 0.0f);
}

void Ducker::process (float* const* channels, int numChannels, int numFrames, bool duck,
                      const DuckControls& controls) noexcept QN_NONBLOCKING
{
    const auto depth = std::min (0.0, (double) controls.depthDb);
    const auto target = duck ? depth : 0.0;
    report (ducking, duck && depth < 0.0);

    if (currentDb == target && target == 0.0)
        return;

    // dB per frame for a full move over the attack (down) or release (up) time; at least one frame.
    const auto moveMs = target < currentDb ? controls.attackMs : controls.releaseMs;
    // At 48 kHz a 30 ms attack is 1440 frames, so a depth of -15 dB moves about -0.0104 dB per
    // frame.
    const auto frames = std::max (1.0, (double) moveMs * 0.001 * sampleRate);
    const auto step = std::max (-depth, 1e-9) / frames * (target < currentDb ? -1.0 : 1.0);

    auto db = currentDb;
    // Taken afresh from the dB value in each block, so rounding in the repeated multiplication
    // cannot build up across blocks.
    auto gain = std::pow (10.0, db / 20.0);
    const auto ratio = std::pow (10.0, step / 20.0);
    const auto targetGain = std::pow (10.0, target / 20.0);

    for (int k = 0; k < numFrames; ++k)
    {
        if (db != target)
        {
            db += step;
            gain *= ratio;
            // Steps rarely land exactly on the target; snapping to it ends the move and lets the
            // test for rest at 0 dB match.
            if ((step < 0.0 && db <= target) || (step > 0.0 && db >= target))
            {
                db = target;
                gain = targetGain;
            }
        }
        for (int c = 0; c < numChannels; ++c)
            channels[c][k] = (float) ((double) channels[c][k] * gain);
    }

    currentDb = db;
    report (reportedDb, (float) db);
}
} // namespace qn
