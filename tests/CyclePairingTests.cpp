#include <gtest/gtest.h>

#include <cmath>

#include "engine/listener/CyclePairing.h"

// A listener pairs its blocks with the player's block of the same host cycle, whichever of the
// two the host calls first and however far apart. By the host's keys of its cycles the pairing
// is exact; by the clock's phase alone it is exact, or it refuses: never a block off.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr double period = block / rate;
// The listener started counting its frames seven cycles after the player.
constexpr int64_t trueOffset = 7 * block;

struct Pairing
{
    bool paired = false;
    bool known = false;
    int64_t offset = 0;
};

// Forty cycles with the listener `gapBlocks` of a period after the player (before it when
// negative). The host keys each cycle with `keyOf` (0: none) for the player, and the listener
// sees the key of the cycle `listenerKeyShift` later.
Pairing pairAt (double gapBlocks, bool keys, int listenerKeyShift = 0)
{
    qn::CyclePairing pairing;
    pairing.reset (rate);
    const auto keyOf = [keys] (int c) { return keys ? 0x40000000u | (uint32_t) (c * 7919 + 1) : 0u; };
    const auto listenerFirst = gapBlocks < 0.0;
    const auto gap = std::abs (gapBlocks) * period;

    qn::PlayerCycle latest;
    for (int c = 0; c < 40; ++c)
    {
        const auto start = 1000.0 + c * period + 0.00003;
        const auto playerAt = listenerFirst ? start + gap : start;
        const auto listenerAt = listenerFirst ? start : start + gap;
        const qn::PlayerCycle thisCycle { 1, (int64_t) std::llround (playerAt * 1e9), (int64_t) c * block, 0.0, block,
                                         0, rate, 0, keyOf (c) };
        if (! listenerFirst)
            latest = thisCycle;
        const auto firstFrame = (int64_t) c * block - trueOffset;
        pairing.note (keyOf (c + listenerKeyShift), firstFrame);
        if (c > 0 || ! listenerFirst)
            pairing.take ((int64_t) std::llround (listenerAt * 1e9), firstFrame, latest);
        if (listenerFirst)
            latest = thisCycle;
    }
    return { pairing.isPaired(), pairing.hasOffset(), pairing.offset() };
}

TEST (CyclePairing, EitherTheSameCycleOrNoPairingWhateverTheOrderAndGap)
{
    const double gaps[] = { -0.5, -0.4, -0.3, -0.25, -0.1, -0.02, 0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9 };
    for (const auto gap : gaps)
    {
        SCOPED_TRACE ("listener " + std::to_string (gap) + " of a period after the player");
        const auto keyed = pairAt (gap, true);
        EXPECT_TRUE (keyed.paired) << "the host's keys decide";
        EXPECT_EQ (keyed.offset, trueOffset);

        const auto byPhase = pairAt (gap, false);
        if (byPhase.known)
            EXPECT_EQ (byPhase.offset, trueOffset) << "a block off";
    }
}

// A refusal is no answer: where the phase can tell, it does.
TEST (CyclePairing, ThePhaseAloneTellsWhereOnlyOneOrderFitsIt)
{
    for (const auto gap : { -0.02, 0.0, 0.1, 0.25, 0.4 })
    {
        SCOPED_TRACE (gap);
        const auto byPhase = pairAt (gap, false);
        EXPECT_TRUE (byPhase.paired);
        EXPECT_EQ (byPhase.offset, trueOffset);
    }
    for (const auto gap : { -0.4, -0.3, -0.1, 0.6, 0.75, 0.9 })
    {
        SCOPED_TRACE (gap);
        EXPECT_FALSE (pairAt (gap, false).known) << "0.4 before and 0.6 after look alike";
    }
}

// Keys that point at another cycle than the phase does (a host that shifts what it reports by
// a block for one of the two) are not believed.
TEST (CyclePairing, KeysThatContradictTheirPhaseAreRefused)
{
    EXPECT_FALSE (pairAt (0.1, true, 1).known);
    // Keys that match none of the listener's blocks leave the phase to decide.
    const auto unmatched = pairAt (0.1, true, -1);
    EXPECT_TRUE (unmatched.paired);
    EXPECT_EQ (unmatched.offset, trueOffset);
    // Where the phase cannot tell, the keys are all there is.
    const auto ambiguous = pairAt (-0.3, true);
    EXPECT_TRUE (ambiguous.paired);
    EXPECT_EQ (ambiguous.offset, trueOffset);
}
} // namespace
