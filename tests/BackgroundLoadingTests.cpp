#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "Fixtures.h"
#include "engine/decode/AudioFormats.h"
#include "engine/decode/SampleDecoder.h"
#include "engine/state/SessionBlob.h"

namespace
{
using namespace qn::test;

// A sawtooth that repeats every 4000 frames and stays from -0.5 to just under 0.5. The second
// channel runs 17 frames ahead, so the channels differ: at frame 0 they are -0.5 and -0.49575.
float ramp (int channel, int64_t frame)
{
    return (float) ((frame + channel * 17) % 4000) / 4000.0f - 0.5f;
}

// Long enough to be decoded in two halves and to report its progress many times.
juce::File longFile (TempFolder& temp, const juce::String& name, double seconds = 40.0)
{
    return writeAudio (temp.file (name + ".wav"), Codec::wav, 48000.0, 2, (int64_t) (seconds * 48000.0), ramp, 16);
}

// 4800 frames at 48 kHz, a tenth of a second, so that it decodes quickly next to a longFile, whose
// default is 1,920,000 frames.
juce::File shortFile (TempFolder& temp, const juce::String& name)
{
    return writeAudio (temp.file (name + ".wav"), Codec::wav, 48000.0, 2, 4800, ramp, 16);
}

TEST (BackgroundLoading, ThePadPlaysItsOldFileUntilTheNewOneIsReadyWhileProgressRises)
{
    Harness h;
    auto& p = h.processor;
    ASSERT_TRUE (p.show().loadPad (0, shortFile (h.temp, "old")));
    h.setParameter (qn::ids::loop (0), 1.0f);
    p.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    const auto oldSample = p.show().pads().sample (0);

    p.show().loadPadsInBackground (0, { longFile (h.temp, "new") });
    ASSERT_TRUE (p.show().isLoading());

    std::vector<float> progress;
    while (p.show().isLoading())
    {
        const auto view = p.show().padView (0);
        if (view.loading >= 0.0f)
        {
            progress.push_back (view.loading);
            EXPECT_EQ (view.name, "old");
            EXPECT_EQ (p.show().pads().sample (0), oldSample);
            EXPECT_TRUE (view.playing) << "the old file plays on";
        }
        h.run (64);
        if (! pumpMessages())
            juce::Thread::sleep (1);
    }

    ASSERT_FALSE (progress.empty());
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end())) << "progress never goes back";
    EXPECT_LE (progress.back(), 1.0f);
    const auto view = p.show().padView (0);
    EXPECT_EQ (view.name, "new");
    EXPECT_LT (view.loading, 0.0f);
    EXPECT_NE (p.show().pads().sample (0), oldSample);
    h.run (64);
    EXPECT_FALSE (p.voices().isPlaying (0)) << "the new sample stops the old one's voice, as a load in the foreground does";
}

TEST (BackgroundLoading, WhatBecomesOfAPendingFile)
{
    struct Case
    {
        const char* what;
        std::function<void (qn::PadsProcessor&, const juce::File& other)> act;
        const char* pad1;  // name on pad 1 at the end ("!" + name: missing)
        const char* pad2;
    };
    const Case cases[] = {
        { "nothing else happens", [] (qn::PadsProcessor&, const juce::File&) {}, "long", "" },
        { "a newer load onto the pad supersedes it",
          [] (qn::PadsProcessor& p, const juce::File& other) { p.show().loadPadsInBackground (0, { other }); }, "other", "" },
        { "a load in the foreground supersedes it", [] (qn::PadsProcessor& p, const juce::File& other) { p.show().loadPad (0, other); },
          "other", "" },
        { "clearing the pad drops it", [] (qn::PadsProcessor& p, const juce::File&) { p.show().clearPad (0); }, "", "" },
        { "marking the pad missing drops it",
          [] (qn::PadsProcessor& p, const juce::File&) { p.show().markPadMissing (0, "/gone/away.wav"); }, "!away", "" },
        // The loading tile is what the user moves: the file follows it.
        { "a swap takes it along", [] (qn::PadsProcessor& p, const juce::File&) { p.show().swapPads (0, 1); }, "", "long" },
        { "a session restore replaces it",
          [] (qn::PadsProcessor& p, const juce::File& other)
          {
              Harness session;
              ASSERT_TRUE (session.processor.show().loadPad (0, other));
              juce::MemoryBlock state;
              session.processor.getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          },
          "other", "" },
    };
    TempFolder temp;
    const auto pending = longFile (temp, "long");
    const auto other = shortFile (temp, "other");
    for (const auto& c : cases)
    {
        Harness h;
        h.processor.show().loadPadsInBackground (0, { pending });
        c.act (h.processor, other);
        finishLoads (h.processor);
        ASSERT_FALSE (h.processor.show().isLoading()) << c.what;
        for (const auto& [pad, expected] : { std::pair (0, juce::String (c.pad1)), std::pair (1, juce::String (c.pad2)) })
        {
            const auto& content = h.processor.show().pads().content (pad);
            const auto shown = (content.missing ? "!" : "") + content.name;
            EXPECT_EQ (shown, expected) << c.what << ", pad " << pad + 1;
            EXPECT_EQ (content.missing || content.name.isEmpty(), h.processor.show().pads().sample (pad) == nullptr) << c.what;
        }
    }
}

TEST (BackgroundLoading, FilesFillPadsInOrderAndOneThatFailsUsesUpNoPad)
{
    struct Case
    {
        const char* what;
        int firstPad;
        std::vector<const char*> files;  // "!" fails; "slow" takes long to decode
        std::vector<std::pair<int, const char*>> expected;
    };
    const Case cases[] = {
        { "a slow first file keeps its place, the quick ones wait for it", 13,
          { "slow", "!", "b", "c", "d" }, { { 13, "slow" }, { 14, "b" }, { 15, "c" } } },
        { "a failure before the last pad", 15, { "!", "a" }, { { 15, "a" } } },
        { "nothing loadable", 0, { "!", "!" }, {} },
        { "a failure in the middle", 14, { "a", "!", "b", "c" }, { { 14, "a" }, { 15, "b" } } },
        { "more files than pads, one failing", 0,
          { "f1", "f2", "!", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15", "f16", "f17" },
          { { 0, "f1" }, { 1, "f2" }, { 2, "f3" }, { 14, "f15" }, { 15, "f16" } } },
        { "the end of page 2 ends the drop", 30, { "a", "b", "c" }, { { 30, "a" }, { 31, "b" }, { 32, "" } } },
    };
    TempFolder temp;
    const auto broken = temp.file ("broken.wav");
    broken.replaceWithText ("not audio at all");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Harness h;
        auto& p = h.processor;
        juce::Array<juce::File> files;
        for (const auto* name : c.files)
        {
            const juce::String n (name);
            files.add (n == "!" ? broken : n == "slow" ? longFile (temp, n, 25.0) : shortFile (temp, n));
        }
        std::vector<int> placed;
        p.show().onPadLoaded ([&placed] (int pad) { placed.push_back (pad); });
        p.show().loadPadsInBackground (c.firstPad, files);
        finishLoads (p);

        ASSERT_FALSE (p.show().isLoading());
        for (const auto& [pad, name] : c.expected)
            EXPECT_EQ (p.show().pads().content (pad).name, name) << "pad " << pad + 1;
        int filled = 0;
        for (int pad = 0; pad < qn::numPads; ++pad)
            filled += p.show().pads().content (pad).name.isNotEmpty() ? 1 : 0;
        const auto loadable = (int) std::count_if (c.files.begin(), c.files.end(), [] (const char* n) { return juce::String (n) != "!"; });
        const auto pageEnd = (c.firstPad / qn::padsPerPage + 1) * qn::padsPerPage;
        EXPECT_EQ (filled, std::min (loadable, pageEnd - c.firstPad));
        EXPECT_EQ (placed.size(), (size_t) filled) << "each pad that received a file is told";
        EXPECT_TRUE (std::is_sorted (placed.begin(), placed.end()));
    }
}

TEST (BackgroundLoading, AFileThatWaitedForASlowOneLandsOnceMovedAway)
{
    Harness h;
    auto& p = h.processor;
    // Slow enough that, even on a loaded machine, it is still loading when the quick one is
    // done: 25 s at 192 kHz, converted to the host's 48 kHz as it loads, against a tenth of a
    // second at the host's rate. Short enough to be decoded whole: a file past 30 s plays from
    // disk, and its load reads only its head, in no time.
    const auto slow = writeAudio (h.temp.file ("slow.wav"), Codec::wav, 192000.0, 2, 25 * 192000, ramp, 16);
    p.show().loadPadsInBackground (0, { slow, shortFile (h.temp, "quick") });
    // The quick one is decoded but must wait: the slow one could still fail and free pad 1.
    const auto quickDecoded = juce::Time::getMillisecondCounter() + 60'000;
    while (p.show().padView (1).loading < 1.0f && juce::Time::getMillisecondCounter() < quickDecoded)
        juce::Thread::sleep (1);
    ASSERT_EQ (p.show().padView (1).loading, 1.0f) << "the quick file decoded while the slow one still did";
    pumpMessages();
    p.show().swapPads (1, 5);
    // Moved, it has a pad of its own and need not wait any more.
    const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
    while (p.show().pads().content (5).name != "quick" && p.show().isLoading() && juce::Time::getMillisecondCounter() < giveUp)
        if (! pumpMessages())
            juce::Thread::sleep (1);
    EXPECT_EQ (p.show().pads().content (5).name, "quick");
    EXPECT_TRUE (p.show().isLoading()) << "while the slow one still decodes";
    finishLoads (p);
    EXPECT_EQ (p.show().pads().content (0).name, "slow");
}

TEST (BackgroundLoading, ASessionSavedDuringADropKeepsWhatThePadsHold)
{
    Harness h;
    auto& p = h.processor;
    const auto snare = shortFile (h.temp, "snare");
    ASSERT_TRUE (p.show().loadPad (0, snare));
    const auto broken = h.temp.file ("broken.wav");
    broken.replaceWithText ("not audio");
    p.show().loadPadsInBackground (0, { broken, longFile (h.temp, "kick") });

    // Which pad the kick lands on is not known until the first file has failed.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto saved = qn::treeFromBlob (state.getData(), (int) state.getSize(), p.parameters().state.getType());
    EXPECT_EQ (saved.getProperty ("file1").toString(), snare.getFullPathName());
    EXPECT_EQ (saved.getProperty ("file2").toString(), "");
    finishLoads (p);
    EXPECT_EQ (p.show().pads().content (0).name, "kick");
}

TEST (BackgroundLoading, AHostSavingFromItsOwnThreadWhileFilesLand)
{
    Harness h;
    auto& p = h.processor;
    juce::Array<juce::File> files;
    for (int i = 0; i < 8; ++i)
        files.add (shortFile (h.temp, "f" + juce::String (i)));
    std::atomic<bool> saving { true };
    std::thread host ([&]
    {
        while (saving)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
        }
    });
    for (int round = 0; round < 20; ++round)
    {
        p.show().loadPadsInBackground (round % 8, files);
        finishLoads (p);
    }
    saving = false;
    host.join();
    EXPECT_EQ (p.show().pads().content (10).name, "f7") << "the last drop, onto pad 4";
}

TEST (BackgroundLoading, APresetSetsItsLevelsAtOnceAndItsFilesArriveLater)
{
    Harness h;
    auto& p = h.processor;
    p.show().setPresetFolder (h.temp.file ("Presets"));
    ASSERT_TRUE (p.show().loadPad (0, shortFile (h.temp, "held")));
    ASSERT_TRUE (p.show().loadPad (5, shortFile (h.temp, "unnamed")));
    const auto slow = longFile (h.temp, "slow");
    p.show().presetFolder().createDirectory();
    p.show().presetFile ("Slow").replaceWithText ("<QNVorrelPreset><Pad index=\"1\" file=\"" + slow.getFullPathName()
                                           + "\" gain=\"-9\" loop=\"1\"/><Pad index=\"3\" file=\"/gone/x.wav\"/></QNVorrelPreset>");

    ASSERT_TRUE (p.show().loadPreset ("Slow"));
    EXPECT_FLOAT_EQ (p.parameters().getRawParameterValue (qn::ids::gain (0))->load(), -9.0f);
    EXPECT_EQ (p.parameters().getRawParameterValue (qn::ids::loop (0))->load(), 1.0f);
    EXPECT_EQ (p.show().pads().content (0).name, "held") << "until its new file is ready";
    EXPECT_TRUE (p.show().pads().content (2).missing) << "a file that is not there is known at once";
    EXPECT_TRUE (p.show().pads().content (5).name.isEmpty()) << "a pad the preset does not name is cleared at once";

    // A session saved meanwhile keeps the file the pad is getting.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto saved = qn::treeFromBlob (state.getData(), (int) state.getSize(), p.parameters().state.getType());
    EXPECT_EQ (saved.getProperty ("file1").toString(), slow.getFullPathName());

    finishLoads (p);
    EXPECT_EQ (p.show().pads().content (0).name, "slow");
}

TEST (BackgroundLoading, DestroyingTheProcessorWhileItLoadsStopsAndFreesEverything)
{
    TempFolder temp;
    // A first instance starts what the framework keeps for the process (its timer thread).
    {
        qn::PadsProcessor warmUp;
        warmUp.show().loadPadsInBackground (0, { shortFile (temp, "short") });
        finishLoads (warmUp);
    }
    const auto threads = [] { return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories); };
    const auto before = threads();

    juce::Array<juce::File> files;
    for (int i = 0; i < 4; ++i)
        files.add (longFile (temp, "f" + juce::String (i), 30.0));
    for (int round = 0; round < 3; ++round)
    {
        auto p = std::make_unique<qn::PadsProcessor>();
        p->show().loadPadsInBackground (0, files);
        juce::Thread::sleep (round * 5);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0)
            << "the decodes stop at their next block, not at the end of their files";
        // A worker that was told to end may still be on its way out on a busy machine.
        for (int i = 0; i < 1000 && threads() != before; ++i)
            juce::Thread::sleep (10);
        EXPECT_EQ (threads(), before) << "no decode thread outlives the instance";
    }
}

TEST (SampleDecoder, ReportsProgressAndStopsBetweenBlocksWhenAsked)
{
    TempFolder temp;
    const auto file = longFile (temp, "f", 30.0);
    juce::AudioFormatManager formats;
    qn::registerAudioFormats (formats);

    // The same must hold at both extremes of the split argument.
    for (const auto split : { std::numeric_limits<int>::max(), 1 })
    {
        std::vector<double> seen;
        // The callback takes this lock before it records a value, so that it may be called from
        // more than one decoding thread.
        std::mutex mutex;
        juce::AudioBuffer<float> out;
        double rate = 0.0;
        ASSERT_TRUE (qn::decodeWholeFile (formats, file, out, rate, [&] (double f)
        {
            const std::lock_guard<std::mutex> hold (mutex);
            seen.push_back (f);
            return true;
        }, split));
        ASSERT_FALSE (seen.empty());
        // The largest value is sought and not the last one, so the check does not depend on the
        // order in which calls arrive.
        EXPECT_DOUBLE_EQ (*std::max_element (seen.begin(), seen.end()), 1.0) << "split " << split;
        EXPECT_EQ (seen.front(), 0.0) << "told before any memory is taken, so that a cancelled load takes none";

        std::atomic<int> calls { 0 };
        // One channel of three samples, unlike anything decoding the file would give, so that any
        // change shows.
        juce::AudioBuffer<float> untouched (1, 3);
        // Refusing at the first call must make the decode report failure.
        EXPECT_FALSE (qn::decodeWholeFile (formats, file, untouched, rate, [&] (double)
        {
            ++calls;
            return false;
        }, split));
        EXPECT_EQ (untouched.getNumSamples(), 3) << "a stopped decode leaves the buffer as it was";
        EXPECT_EQ (calls.load(), 1) << "a load stopped at once decodes nothing";
    }
}
} // namespace
