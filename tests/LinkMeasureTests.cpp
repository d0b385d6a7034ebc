// The latency measurement end to end, in one process: the player's Speaker output goes
// through a simulated room into Link, which writes what it heard into the shared table; the
// player's own evaluation then sets "delay" and "fine". A shared test clock gives each block
// the time of its first frame, so both sides' clock estimates are exact and the cases fast.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

#include "Fixtures.h"
#include "engine/shared/SharedFiles.h"
#include "plugin/link/LinkProcessor.h"

namespace
{
std::atomic<int64_t> now { 0 };

int64_t testClock() noexcept
{
    return now.load();
}

qn::SharedAccess linksWithTestClock()
{
    auto links = qn::SharedAccess::shared();
    links.clock = testClock;
    return links;
}

// What the microphone hears of the room: the Speaker output `delay` frames later (a fraction
// of a frame included) at `gain`, a reflection `echoGain` times as loud `echo` frames after
// that, and noise.
class Room
{
public:
    Room (double delayFrames, double echoFrames, float directGain, float reflectionGain, float noiseRms)
        : delay (delayFrames), echo (echoFrames), gain (directGain), echoGain (reflectionGain), noise (0.0f, noiseRms)
    {
    }

    void hear (const float* speaker, float* mic, int numFrames)
    {
        sent.insert (sent.end(), speaker, speaker + numFrames);
        for (int k = 0; k < numFrames; ++k)
        {
            const auto t = (double) (sent.size() - (size_t) numFrames + (size_t) k);
            mic[k] = gain * delayed (t - delay) + echoGain * gain * delayed (t - delay - echo)
                     + (noise.stddev() > 0.0f ? noise (random) : 0.0f);
        }
    }

private:
    // The sent signal at a time between frames: windowed-sinc interpolation, 32 taps.
    float delayed (double t) const
    {
        constexpr int half = 16;
        const auto base = (long) std::floor (t);
        double sum = 0.0;
        for (long i = base - half + 1; i <= base + half; ++i)
        {
            if (i < 0 || i >= (long) sent.size() || sent[(size_t) i] == 0.0f)
                continue;
            const auto x = t - (double) i;
            const auto sinc = std::abs (x) < 1e-12 ? 1.0 : std::sin (M_PI * x) / (M_PI * x);
            const auto window = 0.5 + 0.5 * std::cos (M_PI * x / half);
            sum += (double) sent[(size_t) i] * sinc * window;
        }
        return (float) sum;
    }

    double delay, echo;
    float gain, echoGain;
    std::vector<float> sent;
    std::mt19937 random { 20261217 };
    mutable std::normal_distribution<float> noise;
};

struct Run
{
    // The measured latency, the status text, and the "delay" + "fine" it set.
    double measuredMs = 0.0;
    juce::String text;
    float delayMs = 0.0f;
    int detections = 0;
};

// Plays a whole measurement through the room, in blocks whose sizes repeat `blocks`.
Run measureThrough (Room& room, double rate, const std::vector<int>& blocks)
{
    const auto links = linksWithTestClock();
    qn::PadsProcessor player (links);
    qn::LinkProcessor link (links);
    const auto maxBlock = *std::max_element (blocks.begin(), blocks.end());
    player.setRateAndBufferSizeDetails (rate, maxBlock);
    player.prepareToPlay (rate, maxBlock);
    link.setRateAndBufferSizeDetails (rate, maxBlock);
    link.prepareToPlay (rate, maxBlock);

    juce::AudioBuffer<float> outputs (4, maxBlock);
    juce::AudioBuffer<float> mic (2, maxBlock);
    // Room for the pads' lights, as the plug-in clients give every block.
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    constexpr int64_t base = 2'000'000'000'000;
    int64_t done = 0;
    player.commands().send (qn::ShowCommand::measure());
    for (size_t b = 0; player.measureState() != qn::MeasureState::finished && done < (int64_t) (8 * rate); ++b)
    {
        const auto n = blocks[b % blocks.size()];
        now = base + std::llround ((double) done / rate * 1e9);
        outputs.setSize (4, n, false, false, true);
        mic.setSize (2, n, false, false, true);
        player.processBlock (outputs, midi);
        room.hear (outputs.getReadPointer (2), mic.getWritePointer (0), n);
        mic.copyFrom (1, 0, mic, 0, 0, n);
        link.processBlock (mic, midi);
        midi.clear();
        done += n;
    }
    EXPECT_EQ (player.measureState(), qn::MeasureState::finished);

    Run run;
    run.detections = player.measure().table()->count.load();
    run.measuredMs = qn::evaluateRun (player.measure().table(), player.measure().runId(), player.measure().clickTimes()).value;
    run.text = player.finishMeasurement();
    const auto& values = player.values();
    run.delayMs = values.delayMs();
    return run;
}

// One test per rate, so that each stays well inside the time a sanitized build allows.
class LinkMeasurementAtRate : public testing::TestWithParam<double>
{
};

TEST_P (LinkMeasurementAtRate, PlayerAndLinkMeasureTheRoomWithinATenthOfAMillisecond)
{
    const std::vector<int> varying { 64, 1, 480, 37, 1024, 300 };
    struct Blocks
    {
        const char* name;
        std::vector<int> sizes;
    };
    const Blocks blockings[] = { { "64", { 64 } }, { "512", { 512 } }, { "varying", varying } };

    const auto rate = GetParam();
    {
        for (const double delayMs : { 0.9, 37.5, 123.456, 800.0 })
        {
            for (const auto& blocks : blockings)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (delayMs, 3) + " ms, blocks " + blocks.name);
                // -20 dB, a reflection 6 dB lower 4.3 ms later, noise at -66 dBFS.
                Room room (delayMs * 0.001 * rate, 0.0043 * rate, 0.1f, 0.5f, 0.0005f);
                const auto run = measureThrough (room, rate, blocks.sizes);
                EXPECT_NEAR (run.measuredMs, delayMs, 0.1) << run.text;
                EXPECT_NEAR (run.delayMs, delayMs, 0.1) << run.text;
                if (std::getenv ("QN_PRINT_ERRORS") != nullptr)
                    std::printf ("%6.0f Hz %8.3f ms %-8s error %+7.2f us\n", rate, delayMs, blocks.name,
                                 (run.measuredMs - delayMs) * 1000.0);
                EXPECT_TRUE (run.text.endsWith ("(5/5)")) << run.text;
            }
        }
    }
}

// A host's cycles as the two plug-ins live them: when each cycle starts, whether each plug-in
// is called in it, and how long after the start. The audio goes from the player through the
// room to Link in every cycle; only the moments at which each reads the clock, and which
// cycles each misses, change.
struct HostCycles
{
    const char* name;
    int block = 256;
    // Other work between the two calls in every cycle, fixed and at random up to a bound.
    double workMs = 0.0;
    double randomWorkMs = 0.0;
    bool linkFirst = false;
    // Cycles (from a second on, this many) in which the player, or Link, is not called.
    std::vector<std::pair<double, int>> playerMisses {};
    std::vector<std::pair<double, int>> linkMisses {};
    // The host stops for two seconds at this second, and goes on where it stopped.
    double pauseAt = -1.0;
    // The first second's cycles come at once, before the host settles into real time.
    bool firstSecondAtOnce = false;
    // A host whose cycles take longer than their frames (its clock slower than the system's),
    // start up to a bound late at random, and which counts its frames for the player as JACK
    // does for the app.
    double slowBy = 0.0;
    double waverMs = 0.0;
    bool countsFrames = false;
    // Whether the run itself is disturbed (a discontinuity of the player's clock during it):
    // "measure again" is then as good an answer as the right number.
    bool mayAskAgain = false;
    // Link in cycles of its own (another host, another sound card): its calls wander through
    // the player's period, and the only right answer is to measure again.
    bool cyclesOfItsOwn = false;
    // The host stamps each cycle with its time, the same for both plug-ins.
    bool hostTime = false;
    // Link this many of the player's periods after it in every cycle (before it when
    // negative), in place of the work between.
    std::optional<double> gapBlocks {};
};

// The host's play head: what it says of the cycle being processed, the same for every plug-in.
struct CyclePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (stamps)
            info.setHostTimeNs (timeNs);
        return info;
    }

    bool stamps = false;
    uint64_t timeNs = 0;
};

// The two plug-ins as a host holds them, through one measurement or several.
struct PluginPair
{
    explicit PluginPair (int block)
    {
        for (auto* p : { (juce::AudioProcessor*) &player, (juce::AudioProcessor*) &link })
        {
            p->setRateAndBufferSizeDetails (rate, block);
            p->prepareToPlay (rate, block);
            p->setPlayHead (&head);
        }
    }

    static constexpr double rate = 48000.0;
    qn::SharedAccess links = linksWithTestClock();
    qn::PadsProcessor player { links };
    qn::LinkProcessor link { links };
    CyclePlayHead head;
    // When the next measurement's first cycle starts, and how many cycles came before it.
    double nextStart = 3000.0;
    int cyclesBefore = 0;
};

// The run is asked for at 1.5 s (taken when the player is next called); its first click goes
// out 0.7 s later and its last about 5.1 s later, and it ends about a second after that.
constexpr double requestAt = 1.5;

Run measureInCycles (PluginPair& pair, const HostCycles& host, double delayMs)
{
    constexpr double rate = PluginPair::rate;
    auto& player = pair.player;
    auto& link = pair.link;
    const auto n = host.block;
    pair.head.stamps = host.hostTime;
    Room room (delayMs * 0.001 * rate, 0.0043 * rate, 0.1f, 0.5f, 0.0005f);

    const auto period = n / rate;
    const auto cycleAt = [&] (double seconds) { return (int) std::llround (seconds / period); };
    const auto misses = [&] (const std::vector<std::pair<double, int>>& spans, int c) {
        for (const auto& [from, count] : spans)
            if (c >= cycleAt (from) && c < cycleAt (from) + count)
                return true;
        return false;
    };
    const auto firstSecond = cycleAt (1.0);
    const auto start = [&] (int c) {
        const auto base = pair.nextStart;
        if (host.firstSecondAtOnce)
            return c < firstSecond ? base + c * 0.00002 : base + 0.25 + (c - firstSecond) * period;
        return base + c * period * (1.0 + host.slowBy) + (host.pauseAt >= 0.0 && c >= cycleAt (host.pauseAt) ? 2.0 : 0.0);
    };
    std::mt19937 random (1217);
    std::uniform_real_distribution<double> randomWork (0.0, host.randomWorkMs * 0.001);
    std::uniform_real_distribution<double> waver (0.0, host.waverMs * 0.001);
    const auto at = [] (double seconds) { now = std::llround (seconds * 1e9); };

    juce::AudioBuffer<float> outputs (4, n);
    juce::AudioBuffer<float> mic (2, n);
    // Room for the pads' lights, as the plug-in clients give every block.
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    const auto request = cycleAt (requestAt);
    const auto linkFirst = host.gapBlocks.has_value() ? *host.gapBlocks < 0.0 : host.linkFirst;
    int c = 0;
    for (; c < cycleAt (14.0) && (c <= request || player.measureState() != qn::MeasureState::finished); ++c)
    {
        if (c == request)
            player.commands().send (qn::ShowCommand::measure());
        const auto first = start (c) + 0.00003 + (host.waverMs > 0.0 ? waver (random) : 0.0);
        auto second = first + host.workMs * 0.001 + (host.randomWorkMs > 0.0 ? randomWork (random) : 0.0);
        if (host.cyclesOfItsOwn)
            second = first + std::fmod (c * 0.00071, period);
        if (host.gapBlocks.has_value())
            second = first + std::abs (*host.gapBlocks) * period;
        pair.head.timeNs = (uint64_t) std::llround (start (c) * 1e9);
        outputs.clear();
        if (! misses (host.playerMisses, c))
        {
            at (linkFirst ? second : first);
            if (host.countsFrames)
                player.countNextBlock ((int64_t) (uint32_t) ((pair.cyclesBefore + c) * n));
            player.processBlock (outputs, midi);
        }
        room.hear (outputs.getReadPointer (2), mic.getWritePointer (0), n);
        mic.copyFrom (1, 0, mic, 0, 0, n);
        if (! misses (host.linkMisses, c))
        {
            at (linkFirst ? first : second);
            link.processBlock (mic, midi);
        }
        midi.clear();
    }
    pair.nextStart = start (c) + 1.0;
    pair.cyclesBefore += c;
    EXPECT_EQ (player.measureState(), qn::MeasureState::finished);

    Run run;
    run.detections = player.measure().table()->count.load();
    run.measuredMs = qn::evaluateRun (player.measure().table(), player.measure().runId(), player.measure().clickTimes()).value;
    run.text = player.finishMeasurement();
    run.delayMs = player.values().delayMs();
    return run;
}

Run measureInCycles (const HostCycles& host, double delayMs)
{
    PluginPair pair (host.block);
    return measureInCycles (pair, host, delayMs);
}

// Test names and failures show the host's name, not its bytes.
void PrintTo (const HostCycles& host, std::ostream* out)
{
    *out << host.name;
}

class MeasurementInHostCycles : public testing::TestWithParam<HostCycles>
{
};

TEST_P (MeasurementInHostCycles, GivesTheDelayWithinFiftyMicrosecondsOrAsksAgain)
{
    const auto& host = GetParam();
    for (const double delayMs : { 0.9, 37.5, 123.456, 800.0 })
    {
        SCOPED_TRACE (juce::String (host.name) + ", " + juce::String (delayMs, 3) + " ms");
        const auto run = measureInCycles (host, delayMs);
        if (std::getenv ("QN_PRINT_ERRORS") != nullptr)
            std::printf ("%-40s %8.3f ms  error %+7.2f us  %s\n", host.name, delayMs,
                         run.text.endsWith ("/5)") ? (run.measuredMs - delayMs) * 1000.0 : (double) NAN, run.text.toRawUTF8());
        if (host.cyclesOfItsOwn)
        {
            EXPECT_EQ (run.text, "Clocks disagree: measure again");
            continue;
        }
        if (host.mayAskAgain && run.text.endsWith ("measure again"))
            continue;
        EXPECT_TRUE (run.text.endsWith ("/5)")) << run.text;
        EXPECT_NEAR (run.delayMs, delayMs, 0.05) << run.text;
    }
}

const HostCycles hostCycles[] = {
    { "quiet" },
    { "0.5 ms of work between", .workMs = 0.5 },
    { "1.5 ms of work between", .workMs = 1.5 },
    // Past half a period after the player, or a tenth before it, only the host's stamps of its
    // cycles tell which cycle is which.
    { "3 ms of work between, stamped", .workMs = 3.0, .hostTime = true },
    { "3 ms of work between, unstamped", .workMs = 3.0, .mayAskAgain = true },
    { "Link first, 1 ms before the player, stamped", .workMs = 1.0, .linkFirst = true, .hostTime = true },
    { "Link first, 1 ms before the player, unstamped", .workMs = 1.0, .linkFirst = true, .mayAskAgain = true },
    { "Link first, 0.15 ms before the player", .workMs = 0.15, .linkFirst = true },
    { "0 to 3 ms of work between at random", .randomWorkMs = 3.0 },
    { "0.5 to 2.5 ms, Link first, stamped", .workMs = 0.5, .randomWorkMs = 0.8, .linkFirst = true, .hostTime = true },
    { "64-frame blocks, 0.5 ms between", .block = 64, .workMs = 0.5 },
    { "1024-frame blocks, 1.5 ms between", .block = 1024, .workMs = 1.5 },
    { "1024-frame blocks, Link 4 ms first, stamped", .block = 1024, .workMs = 4.0, .linkFirst = true, .hostTime = true },
    { "player misses cycles before the run", .workMs = 1.5, .playerMisses = { { 0.5, 1 }, { 0.8, 30 } } },
    { "Link misses cycles before the run", .workMs = 1.5, .linkMisses = { { 0.5, 1 }, { 0.8, 30 } } },
    { "both miss cycles before the run", .workMs = 1.5, .playerMisses = { { 0.6, 3 } }, .linkMisses = { { 0.6, 3 }, { 1.1, 1 } } },
    { "Link misses cycles during the run", .workMs = 1.5,
      .linkMisses = { { 1.8, 1 }, { 2.5, 1 }, { 3.0, 25 }, { 4.5, 1 }, { 6.0, 2 } } },
    { "player misses cycles during the run", .workMs = 1.5, .playerMisses = { { 2.0, 1 }, { 4.0, 20 } }, .mayAskAgain = true },
    { "both miss cycles during the run", .workMs = 1.5, .playerMisses = { { 3.0, 2 } }, .linkMisses = { { 3.0, 2 }, { 5.0, 1 } },
      .mayAskAgain = true },
    { "the host stops for 2 s before the run", .workMs = 1.5, .pauseAt = 0.7 },
    { "the host stops for 2 s during the run", .workMs = 1.5, .pauseAt = 3.5, .mayAskAgain = true },
    { "both miss 2 s of cycles before the run", .workMs = 1.5, .playerMisses = { { 0.2, 375 } }, .linkMisses = { { 0.2, 375 } } },
    { "the first second at once", .workMs = 1.5, .firstSecondAtOnce = true },
    { "Link in cycles of its own", .cyclesOfItsOwn = true },
    { "a slow, wavering host that counts frames", .workMs = 0.3, .slowBy = 0.03, .waverMs = 3.0, .countsFrames = true },
    { "the same, Link missing cycles during the run", .workMs = 0.3, .linkMisses = { { 2.5, 1 }, { 4.0, 3 } },
      .slowBy = 0.03, .waverMs = 3.0, .countsFrames = true },
    { "the same, the player missing cycles during the run", .workMs = 0.3, .playerMisses = { { 2.5, 1 }, { 3.3, 4 } },
      .linkMisses = { { 3.3, 4 } }, .slowBy = 0.03, .waverMs = 3.0, .countsFrames = true },
};

// Whichever plug-in the host calls first, and however far apart: the true delay, or "measure
// again", never a number a block off. Each gap in a fresh pair of plug-ins, and in a pair that
// has just measured in the opposite order; with the host's stamps of its cycles the number is
// owed, without them a refusal is an answer. The 6.23 ms room is the one where a block off
// (0.90 ms) would still pass for a measurement.
class MeasurementAtAGap : public testing::TestWithParam<double>
{
};

TEST_P (MeasurementAtAGap, GivesTheTrueDelayOrAsksAgainInEitherOrder)
{
    const auto gap = GetParam();
    for (const auto stamped : { true, false })
    {
        const HostCycles host { "gap", .hostTime = stamped, .gapBlocks = gap };
        const HostCycles opposite { "opposite", .hostTime = stamped, .gapBlocks = gap < 0.0 ? 0.1 : -0.02 };
        const auto check = [&] (const auto& run, double delayMs, float delayBefore, const char* which)
        {
            SCOPED_TRACE (juce::String (which) + (stamped ? ", stamped" : ", unstamped") + ", Link " + juce::String (gap)
                          + " of a period after the player, " + juce::String (delayMs) + " ms");
            if (! stamped && run.text == "Clocks disagree: measure again")
            {
                EXPECT_EQ (run.delayMs, delayBefore) << "a refusal leaves the delay as it was";
                return;
            }
            EXPECT_TRUE (run.text.endsWith ("(5/5)")) << run.text;
            EXPECT_NEAR (run.delayMs, delayMs, 0.05) << run.text;
        };

        {
            PluginPair fresh (host.block);
            const auto before = fresh.player.values().delayMs();
            check (measureInCycles (fresh, host, 6.23), 6.23, before, "a fresh pair");
        }
        PluginPair used (host.block);
        const auto untouched = used.player.values().delayMs();
        check (measureInCycles (used, opposite, 128.79), 128.79, untouched, "the opposite order first");
        const auto before = used.player.values().delayMs();
        check (measureInCycles (used, host, 42.83), 42.83, before, "after the opposite order");
    }
}

INSTANTIATE_TEST_SUITE_P (Gaps, MeasurementAtAGap,
                          testing::Values (-0.5, -0.4, -0.3, -0.25, -0.1, -0.02, 0.0, 0.1, 0.25, 0.4, 0.5, 0.6, 0.75, 0.9),
                          [] (const auto& test) {
                              const auto hundredths = (int) std::lround (test.param * 100.0);
                              return (hundredths < 0 ? "before_" : "after_") + std::to_string (std::abs (hundredths));
                          });

INSTANTIATE_TEST_SUITE_P (Hosts, MeasurementInHostCycles, testing::ValuesIn (hostCycles), [] (const auto& test) {
    auto name = juce::String (test.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    return name.replaceCharacter (' ', '_').toStdString();
});

INSTANTIATE_TEST_SUITE_P (Rates, LinkMeasurementAtRate, testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& test) { return std::to_string ((int) test.param); });

TEST (LinkMeasurement, ASilentRoomIsNotHeardAndNoiseIsNoClick)
{
    struct Case
    {
        const char* what;
        float noiseRms;
    };
    const Case cases[] = { { "silence", 0.0f }, { "noise at -20 dBFS", 0.1f }, { "noise at -60 dBFS", 0.001f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Room room (1800.0, 200.0, 0.0f, 0.0f, c.noiseRms);
        const auto run = measureThrough (room, 48000.0, { 512 });
        EXPECT_EQ (run.detections, 0);
        EXPECT_EQ (run.text, "No mic heard it");
    }
}
} // namespace
