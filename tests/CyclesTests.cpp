// The cycle file between a player and its listeners: what is read is always one whole block
// that the player wrote, and garbage is no block.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/shared/Cycles.h"

namespace
{
// Block n carries frame n * 256, so the frame alone tells a reader which block it should hold. For
// n = 5 the frame is 1280, the reading 27'666'665 ns, the line origin 5005.0 and the length 258
// frames, since 5 % 3 is 2. The leading 7 and the rate of 48000 are the same in each block and are
// not compared.
qn::PlayerCycle blockNumber (int64_t n)
{
    // Every field follows from n, so that a mixture of two blocks shows.
    return { 7, 1'000'000 + n * 5'333'333, n * 256, 5000.0 + (double) n, 256 + (int32_t) (n % 3), (uint32_t) n, 48000.0,
             (uint32_t) n };
}

TEST (Cycles, AReaderGetsWholeBlocksWhileThePlayerWrites)
{
    static qn::CycleFile file {};
    std::atomic<bool> done { false };
    std::atomic<int64_t> whole { 0 };
    // A player far faster than a real one (which writes once a block): at least 300,000 blocks,
    // and on until the reader has read a thousand whole ones, however busy the machine is (a
    // reader that only ever meets the player writing proves nothing either way).
    std::thread player ([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
        for (int64_t n = 0; n < 300'000 || (whole < 1000 && std::chrono::steady_clock::now() < deadline); ++n)
        {
            qn::publishCycle (file, blockNumber (n));
            if (n % 1024 == 0)
                std::this_thread::yield();
        }
        done = true;
    });

    int64_t refused = 0;
    while (! done)
    {
        qn::PlayerCycle read;
        if (! qn::readCycle (file, read))
        {
            ++refused;
            continue;
        }
        const auto n = read.blockFrame / 256;
        const auto expected = blockNumber (n);
        ASSERT_EQ (read.readingNanos, expected.readingNanos);
        ASSERT_EQ (read.lineOrigin, expected.lineOrigin);
        ASSERT_EQ (read.blockFrames, expected.blockFrames);
        ASSERT_EQ (read.discontinuities, expected.discontinuities);
        ASSERT_EQ (read.beat, expected.beat);
        ++whole;
    }
    player.join();
    EXPECT_GE (whole.load(), 1000);
    std::printf ("%lld whole blocks read, %lld reads met the player writing\n", (long long) whole.load(), (long long) refused);
}

TEST (Cycles, GarbageIsNoBlock)
{
    struct Case
    {
        const char* what;
        void (*spoil) (qn::PlayerCycle&);
    };
    const Case cases[] = {
        { "no run", [] (qn::PlayerCycle& c) { c.run = 0; } },
        { "an empty block", [] (qn::PlayerCycle& c) { c.blockFrames = 0; } },
        { "a block of two million frames", [] (qn::PlayerCycle& c) { c.blockFrames = 2'000'000; } },
        { "a frame before the first", [] (qn::PlayerCycle& c) { c.blockFrame = -256; } },
        { "a frame beyond any run", [] (qn::PlayerCycle& c) { c.blockFrame = std::numeric_limits<int64_t>::max(); } },
        { "a reading before the clock began", [] (qn::PlayerCycle& c) { c.readingNanos = -1; } },
        { "a rate of 10 Hz", [] (qn::PlayerCycle& c) { c.rate = 10.0; } },
        { "a rate that is not a number", [] (qn::PlayerCycle& c) { c.rate = std::numeric_limits<double>::quiet_NaN(); } },
        { "an infinite line", [] (qn::PlayerCycle& c) { c.lineOrigin = std::numeric_limits<double>::infinity(); } },
        { "a line a million years away", [] (qn::PlayerCycle& c) { c.lineOrigin = 3.2e13; } },
    };
    static qn::CycleFile file {};
    qn::PlayerCycle read;
    // The unspoilt block must be readable first, so that each refusal below comes from the one
    // field its case changed.
    qn::publishCycle (file, blockNumber (5));
    ASSERT_TRUE (qn::readCycle (file, read));
    for (const auto& c : cases)
    {
        // Each case starts from a fresh block 5, so the spoiling never adds up. The spoilt block
        // does reach the file: had publishing dropped it, the good block from before would still
        // be read.
        auto spoilt = blockNumber (5);
        c.spoil (spoilt);
        qn::publishCycle (file, spoilt);
        EXPECT_FALSE (qn::readCycle (file, read)) << c.what;
    }

    // A writer that died while writing leaves the count odd: nothing is read until the next
    // block is whole.
    qn::publishCycle (file, blockNumber (6));
    // Setting the lowest bit makes an even count odd and leaves the block itself whole, so the
    // count alone causes the refusal.
    file.sequence = file.sequence.load() | 1u;
    EXPECT_FALSE (qn::readCycle (file, read));
    // The write starts from an odd count here and must still end on an even one; merely adding two
    // would leave it odd and the file unreadable.
    qn::publishCycle (file, blockNumber (7));
    ASSERT_TRUE (qn::readCycle (file, read));
    EXPECT_EQ (read.blockFrame, 7 * 256);
}
} // namespace
