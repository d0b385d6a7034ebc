#include <gtest/gtest.h>

#if ! defined(_WIN32) // POSIX only
 #include <sys/mman.h>
#endif
#if ! defined(_WIN32) // POSIX only
 #include <unistd.h>
#endif

#include "MeasureClock.h"
#include "engine/measure/MeasureEvaluation.h"
#include "engine/shared/SharedFiles.h"

namespace
{
using namespace qn::test;
using qn::MeasureTable;

constexpr int32_t runId = 7;
const std::array<int64_t, 5> sentAt { 1'000'000'000, 2'000'000'000, 3'000'000'000, 4'000'000'000, 5'000'000'000 };

struct Detection
{
    int click;  // 1 to 5
    double latencyMs;
    float level = -20.0f;
    bool otherRun = false;
    // What the listener says of its clock: nothing, as a listener of another maker.
    uint32_t clock = 0;
};

// Writes the detections as a listener does for the run `id`, whose clicks left Speaker at
// `clickTimes`; those of another run carry the next id.
void fill (MeasureTable& table, const std::vector<Detection>& detections, int32_t id,
           const std::array<int64_t, 5>& clickTimes)
{
    table.count = (int32_t) detections.size();
    for (size_t e = 0; e < detections.size(); ++e)
    {
        const auto& d = detections[e];
        auto& entry = table.entries[e];
        entry.id = d.otherRun ? (int32_t) ((uint32_t) id + 1u) : id;
        entry.click = (uint32_t) d.click;
        entry.time = clickTimes[(size_t) d.click - 1] + (int64_t) std::llround (d.latencyMs * 1e6);
        entry.level = d.level;
        entry.clock = d.clock;
    }
}

float value (qn::PadsProcessor& p, const juce::String& id)
{
    return p.parameters().getRawParameterValue (id)->load();
}

std::vector<Detection> oneEach (std::initializer_list<double> latencies, uint32_t clock = 0)
{
    std::vector<Detection> detections;
    int click = 1;
    for (const auto ms : latencies)
        detections.push_back ({ click++, ms, -20.0f, false, clock });
    return detections;
}

constexpr auto paired = qn::detectionClock::make (true, 0);
constexpr auto unpaired = qn::detectionClock::make (false, 0);

TEST (MeasureEvaluation, TurnsDetectionsIntoAResult)
{
    struct Case
    {
        const char* what;
        std::vector<Detection> detections;
        const char* text;
        // Whether the player's clock kept one line through the run.
        bool playerSteady = true;
    };
    const Case cases[] = {
        { "one stray click", oneEach ({ 10.2, 10.3, 10.4, 25.0, 10.1 }), "10.25 ms  (4/5)" },
        { "upper median", oneEach ({ 12.0, 12.4, 13.0, 13.2 }), "12.65 ms  (4/5)" },
        { "no agreement", oneEach ({ 5.0, 20.0, 40.0 }), "Unstable: retry" },
        // Heard, but too little or out of time: never a number, and never "No mic heard it".
        { "two clicks", oneEach ({ 10.0, 10.1 }), "Weak signal: measure again" },
        { "bounds excluded", oneEach ({ 0.3, 950.0, 10.0, 10.1 }), "Clocks disagree: measure again" },
        { "heard before they were sent", oneEach ({ -8.8, -8.81, -8.79, -8.8, -8.8 }), "Clocks disagree: measure again" },
        { "heard after any delay there is", oneEach ({ 1900.0, 1900.1, 1899.9 }), "Over 800 ms" },
        // What the listener and the player say of their clocks.
        { "dated in the player's cycles", oneEach ({ 37.5, 37.5, 37.5 }, paired), "37.50 ms  (3/5)" },
        { "a listener that could not date them", oneEach ({ 37.5, 37.5, 37.5 }, unpaired), "Clocks disagree: measure again" },
        { "one of them undatable", { { 1, 37.5, -20.0f, false, paired }, { 2, 37.5, -20.0f, false, unpaired },
                                     { 3, 37.5, -20.0f, false, paired }, { 4, 37.5, -20.0f, false, paired } },
          "Clocks disagree: measure again" },
        { "another run's undatable entry", { { 1, 37.5 }, { 2, 37.5 }, { 3, 37.5 }, { 4, 90.0, 0.0f, true, unpaired } },
          "37.50 ms  (3/5)" },
        { "the player's clock started again", oneEach ({ 37.5, 37.5, 37.5 }, paired), "Clocks disagree: measure again", false },
        { "nothing, whatever the player's clock", {}, "No mic heard it", false },
        { "bounds just inside", oneEach ({ 0.31, 0.32, 0.33 }), "0.32 ms  (3/5)" },
        { "800 accepted", oneEach ({ 800.0, 800.0, 800.0 }), "800.00 ms  (3/5)" },
        // A measurement a few microseconds over shows as 800.00 and is 800 to the parameters.
        { "800.004 shown as 800.00", oneEach ({ 800.004, 800.004, 800.004 }), "800.00 ms  (3/5)" },
        { "over 800", oneEach ({ 800.01, 800.01, 800.01 }), "Over 800 ms" },
        { "nothing", {}, "No mic heard it" },
        // Another run's detections never count, even the loudest; nor do those more than 15 dB
        // below their click's loudest. Within the window the earliest wins.
        { "other run, quiet ones, earliest",
          { { 1, 3.0, 0.0f, true }, { 1, 20.0, -10.0f }, { 1, 15.0, -40.0f },
            { 2, 20.2, -12.0f }, { 2, 18.0, -27.5f }, { 3, 20.4, -8.0f }, { 3, 19.9, -22.0f } },
          "20.03 ms  (3/5)" },
    };
    for (const auto& c : cases)
    {
        auto table = std::make_unique<MeasureTable>();
        fill (*table, c.detections, runId, sentAt);
        EXPECT_EQ (qn::evaluateRun (table.get(), runId, sentAt, c.playerSteady).text(), c.text) << c.what;
    }
}

TEST (MeasureEvaluation, NoTableMeansNoMicHeardIt)
{
    EXPECT_EQ (qn::evaluateRun (nullptr, runId, sentAt).text(), "No mic heard it");
}

#if ! defined(_WIN32) // guard pages by mmap and mprotect
TEST (MeasureEvaluation, HostileCountsAndEntriesStayInsideTheTable)
{
    // The table ends where an unreadable page begins: one entry read past the 64th would crash.
    const auto page = (size_t) ::sysconf (_SC_PAGESIZE);
    auto* region = static_cast<unsigned char*> (::mmap (nullptr, 2 * page, PROT_READ | PROT_WRITE,
                                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE (region, MAP_FAILED);
    ASSERT_EQ (::mprotect (region + page, page, PROT_NONE), 0);
    auto* table = reinterpret_cast<MeasureTable*> (region + page - sizeof (MeasureTable) + 16);
    // Keep the 8-byte alignment the layout needs; the tail of 16 bytes past the entries stays inside.
    ASSERT_EQ (reinterpret_cast<uintptr_t> (table) % 8, 0u);

    juce::Random random (99);
    for (const int32_t count : { 1'000'000, 64, 65, -5, 0, std::numeric_limits<int32_t>::min() })
    {
        for (size_t i = 0; i < sizeof (MeasureTable) - 16; ++i)
            reinterpret_cast<unsigned char*> (table)[i] = (unsigned char) random.nextInt (256);
        table->count = count;
        const auto result = qn::evaluateRun (table, runId, sentAt);
        EXPECT_FALSE (result.text().isEmpty()) << count;
    }

    // Garbage that names our run: NaN and infinite levels, clicks outside 1 to 5, extreme times.
    for (int e = 0; e < 64; ++e)
    {
        table->entries[e].id = runId;
        table->entries[e].click = (uint32_t) (e % 8);
        table->entries[e].level = e % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                             : (e % 3 == 1 ? std::numeric_limits<float>::infinity() : -20.0f);
        table->entries[e].time = e % 2 == 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    table->count = 64;
    // Heard, so never "No mic heard it", but nothing to give a number from.
    const auto garbage = qn::evaluateRun (table, runId, sentAt);
    EXPECT_NE (garbage.kind, qn::MeasureResult::Kind::stable) << garbage.text();
    EXPECT_NE (garbage.kind, qn::MeasureResult::Kind::noMicHeard) << garbage.text();
    ::munmap (region, 2 * page);
}
#endif

struct Applied
{
    const char* what;
    std::vector<Detection> detections;
    float delay, fine;
    const char* text;
};

TEST (MeasureEvaluation, FinishingARunSetsTheDelayThroughHostGestures)
{
    const Applied cases[] = {
        { "10.25", oneEach ({ 10.2, 10.3, 10.4, 25.0, 10.1 }), 10.0f, 0.25f, "10.25 ms  (4/5)" },
        { "12.65", oneEach ({ 12.0, 12.4, 13.0, 13.2 }), 13.0f, -0.35f, "12.65 ms  (4/5)" },
        { "12.5 rounds away from zero", oneEach ({ 12.5, 12.5, 12.5 }), 13.0f, -0.5f, "12.50 ms  (3/5)" },
        { "800", oneEach ({ 800.0, 800.0, 800.0 }), 800.0f, 0.0f, "800.00 ms  (3/5)" },
        { "800.004", oneEach ({ 800.004, 800.004, 800.004 }), 800.0f, 0.0f, "800.00 ms  (3/5)" },
        { "over 800 leaves it", oneEach ({ 800.01, 800.01, 800.01 }), 55.0f, 1.5f, "Over 800 ms" },
        { "unstable leaves it", oneEach ({ 5.0, 20.0, 40.0 }), 55.0f, 1.5f, "Unstable: retry" },
    };

    struct GestureLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            events.add ("set " + juce::String (index));
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.add ("begin " + juce::String (index));
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.add ("end " + juce::String (index));
        }
        juce::StringArray events;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MeasureRig rig;
        auto& p = rig.processor();
        rig.setParameter (qn::ids::delay, 55.0f);
        rig.setParameter (qn::ids::fine, 1.5f);
        // A whole run that no microphone heard; the listener's detections are written for it
        // afterwards, relative to the run's own click times.
        rig.requestAndRun (6 * 48000 + 4800);
        ASSERT_EQ (p.measureState(), qn::MeasureState::finished);
        ASSERT_NE (p.measure().table(), nullptr);
        fill (*p.measure().table(), c.detections, p.measure().runId(), p.measure().clickTimes());

        GestureLog log;
        p.addListener (&log);
        const auto text = p.finishMeasurement();
        p.removeListener (&log);

        EXPECT_EQ (text, c.text);
        EXPECT_EQ (p.measureState(), qn::MeasureState::idle);
        EXPECT_FLOAT_EQ (value (p, qn::ids::delay), c.delay);
        EXPECT_NEAR (value (p, qn::ids::fine), c.fine, 1e-5f);
        if (c.delay != 55.0f)
        {
            // delay is parameter 67 and fine 68: each set inside its own gesture.
            EXPECT_EQ (log.events, (juce::StringArray { "begin 67", "set 67", "end 67", "begin 68", "set 68", "end 68" }));
        }
        else
        {
            EXPECT_TRUE (log.events.isEmpty());
        }
    }
}

// A MEASURE asked for with no window open (by OSC, a learnt control, a phone) sets the delay
// as the button does, soon after the run's end; a result that could not be applied within a
// second (the message thread held up) is never applied, neither then nor when a window opens.
TEST (MeasureEvaluation, ThePlayerFinishesItsOwnRunsWindowOrNot)
{
    for (const auto heldUp : { false, true })
    {
        SCOPED_TRACE (heldUp ? "message thread held up past the run's end" : "message thread free");
        MeasureRig rig;
        auto& p = rig.processor();
        rig.setParameter (qn::ids::delay, 55.0f);
        rig.setParameter (qn::ids::fine, 0.0f);
        rig.request();
        const auto giveUp = juce::Time::getMillisecondCounter() + 60'000;
        while (p.clicksSent() < 5 && juce::Time::getMillisecondCounter() < giveUp)
            rig.runFrames (480);
        ASSERT_EQ (p.clicksSent(), 5);
        // The listener heard every click 20.25 ms after it left, while the run went on.
        fill (*p.measure().table(), oneEach ({ 20.25, 20.25, 20.25, 20.25, 20.25 }, paired), p.measure().runId(),
              p.measure().clickTimes());
        while (p.measureState() == qn::MeasureState::running && juce::Time::getMillisecondCounter() < giveUp)
            rig.runFrames (480);
        ASSERT_EQ (p.measureState(), qn::MeasureState::finished);

        if (heldUp)
            while (p.measure().msSinceFinished() <= qn::PadsProcessor::measureApplyMs)
                juce::Thread::sleep (20);
        while (p.measureState() == qn::MeasureState::finished && juce::Time::getMillisecondCounter() < giveUp)
        {
            qn::test::pumpMessages();
            juce::Thread::sleep (5);
        }
        EXPECT_EQ (p.measureState(), qn::MeasureState::idle) << "the player finished it itself";
        const auto delay = value (p, qn::ids::delay) + value (p, qn::ids::fine);
        EXPECT_NEAR (delay, heldUp ? 55.0f : 20.25f, 0.01f);
        EXPECT_EQ (p.measureNote(), heldUp ? "Too late to apply: measure again" : "20.25 ms  (5/5)");

        // Asked again later (a window opened), the old run changes nothing.
        rig.setParameter (qn::ids::delay, 99.0f);
        EXPECT_EQ (p.finishMeasurement(), p.measureNote());
        EXPECT_EQ (value (p, qn::ids::delay), 99.0f);
    }
}

TEST (MeasureEvaluation, WithoutATableTheRunEndsWithNoMicHeardIt)
{
    // Without the shared table no run can start: the measurement alone is asked to finish.
    qn::ClickMeasurement measurement (nullptr, nullptr, [] () noexcept -> int64_t { return 0; });
    EXPECT_EQ (measurement.finish().text(), "No mic heard it");
    EXPECT_EQ (measurement.state(), qn::MeasureState::idle);
}

TEST (MeasureEndToEnd, AListenerInAnotherProcessSetsTheDelayItHeard)
{
    // 37.5 ms between the Speaker output and the microphone: 1800 frames at 48 kHz.
    constexpr int latencyFrames = 1800;
    MeasureRig rig;
    rig.requestAndRun (6 * 48000 + 4800);
    ASSERT_EQ (rig.processor().measureState(), qn::MeasureState::finished);

    EXPECT_EQ (rig.hearWithListener (QN_LISTENER_STANDIN, latencyFrames), "5 clicks heard");

    const auto text = rig.processor().finishMeasurement();
    const auto delay = value (rig.processor(), qn::ids::delay) + value (rig.processor(), qn::ids::fine);
    EXPECT_NEAR (delay, 37.5f, 0.1f) << text;
    EXPECT_EQ (text, "37.50 ms  (5/5)");
}
} // namespace
