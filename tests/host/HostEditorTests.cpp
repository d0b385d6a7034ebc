// The plug-in's window in a real host, on a real (virtual) screen: ctest runs these under
// xvfb-run, with xdotool as the user's mouse.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "PluginFormats.h"

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using namespace qn::test;

// Runs the host's message loop, which also serves the plug-in's window, for `ms`.
void runMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

juce::File scaleFile()
{
    // Where a Linux user's settings live: the test's HOME, with XDG_CONFIG_HOME unset.
    return juce::File ("~/.config/Quenlith/window-size.txt");
}

// The host's window with the plug-in's editor in it, on screen.
std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        runMessages (300);
    }
    return editor;
}

// Closes the window once the X server has nothing more to say about it. JUCE's embedding of
// the plug-in's window answers a configure event with an asynchronous call that holds a raw
// pointer to itself; a window destroyed while such a call waits would have it run on freed
// memory. Letting the queue run dry first keeps the host's side of the test sound.
void closeWindow (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    runMessages (200);
    editor.reset();
    runMessages (50);
}

long residentKilobytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

// A left click at a point of the screen, as the user's mouse makes it.
bool clickOnScreen (juce::Point<int> p)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" }))
        return false;
    while (xdotool.isRunning())
        runMessages (20);
    return xdotool.getExitCode() == 0;
}

TEST (HostEditor, Vst3WindowOpensInItsFrameAndClosesAgainAndAgain)
{
    scaleFile().deleteFile();
    auto plugin = load (vst3Format());
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    long settled = 0;
    constexpr int rounds = 16;
    for (int round = 0; round < rounds; ++round)
    {
        auto editor = openWindow (*plugin);
        ASSERT_NE (editor, nullptr) << round;
        EXPECT_EQ (editor->getWidth(), 982) << round;
        EXPECT_EQ (editor->getHeight(), 768) << round;
        closeWindow (editor);
        // The first rounds warm caches (fonts, images); the rest must not keep growing.
        if (round == 4)
            settled = residentKilobytes();
    }
    const auto grown = residentKilobytes() - settled;
    std::cout << "resident memory after " << rounds - 5 << " more windows: " << grown << " kB more\n";
    EXPECT_LT (grown, 16 * 1024);

    // The processor carries on without its window.
    juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    plugin->prepareToPlay (48000.0, 512);
    plugin->processBlock (buffer, midi);
    plugin->releaseResources();
}

TEST (HostEditor, ScaleButtonResizesTheHostWindowAndIsRemembered)
{
    scaleFile().deleteFile();
    auto plugin = load (vst3Format());
    ASSERT_NE (plugin, nullptr);
    auto editor = openWindow (*plugin);
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 982);

    struct Step
    {
        int width, height;
        const char* stored;
    };
    for (const auto& step : { Step { 835, 657, "85" }, Step { 736, 582, "75" }, Step { 982, 768, "100" } })
    {
        // The scale button sits at the right end of the frame's 26 px header.
        const auto button = editor->getScreenPosition() + juce::Point<int> (editor->getWidth() - 50 + 22, 4 + 9);
        const auto widthBefore = editor->getWidth();
        ASSERT_TRUE (clickOnScreen (button));
        // A busy machine's X server may take its time, or lose the click: clicked once more
        // only when nothing changed in five seconds, as a user would.
        for (int i = 0; i < 200 && editor->getWidth() == widthBefore; ++i)
            runMessages (25);
        if (editor->getWidth() == widthBefore)
        {
            ASSERT_TRUE (clickOnScreen (button));
        }
        for (int i = 0; i < 200 && editor->getWidth() != step.width; ++i)
            runMessages (25);
        EXPECT_EQ (editor->getWidth(), step.width);
        EXPECT_EQ (editor->getHeight(), step.height);
        EXPECT_EQ (scaleFile().loadFileAsString(), step.stored);
    }

    // A window opened later starts at the remembered scale.
    scaleFile().replaceWithText ("75");
    closeWindow (editor);
    editor = openWindow (*plugin);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 736);
    EXPECT_EQ (editor->getHeight(), 582);
    closeWindow (editor);
    scaleFile().deleteFile();
}
// A parameter of a hosted plug-in, found by its name; null when there is none.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// The two built plug-ins as a user sets them up: the player's Speaker output plays into a
// room whose microphone Link hears. MEASURE is clicked on screen, and an audio thread paces
// 256-frame cycles in real time, as a sound card paces a host: only then does each side's
// block clock mean what it does in use. Within each cycle the host runs the two plug-ins back
// to back, with other work (other tracks' plug-ins) between them, or Link first. The host
// stamps each cycle with its time and position, the same for both, as hosts do through VST3's
// process context; one case goes without, where Link runs too far before the player for the
// clock's phase alone to tell which cycle is which: the true delay or "measure again" then.
//
// The Link-first case used to be 0.5 ms before the player only: inside the quarter period the
// pairing then took for "before", so a host 1.6 ms before (0.3 of a 256-frame period) read one
// block short while this test passed.
struct CycleStamps : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (samples.load());
        if (stamped.load())
            info.setHostTimeNs (timeNs.load());
        return info;
    }

    std::atomic<bool> stamped { true };
    std::atomic<uint64_t> timeNs { 0 };
    std::atomic<int64_t> samples { 0 };
};

TEST (HostEditor, MeasureWithBothBuiltPluginsInRealTime)
{
    scaleFile().deleteFile();
    auto player = load (vst3Format());
    auto listener = load (vst3Format(), link());
    ASSERT_NE (player, nullptr);
    ASSERT_NE (listener, nullptr);
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    player->prepareToPlay (rate, block);
    listener->prepareToPlay (rate, block);
    CycleStamps stamps;
    player->setPlayHead (&stamps);
    listener->setPlayHead (&stamps);
    auto editor = openWindow (*player);
    ASSERT_NE (editor, nullptr);
    auto* delay = parameterNamed (*player, "Delay");
    auto* fine = parameterNamed (*player, "Fine");
    ASSERT_NE (delay, nullptr);
    ASSERT_NE (fine, nullptr);

    // 1800.5 frames (37.51 ms): the room reads two frames half and half, which delays by
    // exactly half a frame; -20 dB, and noise at -80 dBFS.
    constexpr int delayFrames = 1800;
    constexpr double latencyMs = (delayFrames + 0.5) / rate * 1000.0;
    std::atomic<bool> running { true };
    std::atomic<double> workMs { 0.0 };
    std::atomic<bool> linkFirst { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (4, block);
        juce::AudioBuffer<float> mic (2, block);
        juce::MidiBuffer midi;
        std::vector<float> speaker;
        juce::Random noise (9);
        mic.clear();
        const auto work = [&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds ((int64_t) (workMs.load() * 1e6));
            while (std::chrono::steady_clock::now() < until)
            {
            }
        };
        const auto start = std::chrono::steady_clock::now();
        for (int64_t b = 0; running; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::nanoseconds ((int64_t) ((double) (b * block) / rate * 1e9)));
            // A stopped transport: the position stands still, the cycle's time goes on.
            stamps.timeNs = (uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
                                std::chrono::steady_clock::now().time_since_epoch()).count();
            out.clear();
            if (linkFirst)
            {
                listener->processBlock (mic, midi);
                work();
                player->processBlock (out, midi);
            }
            else
            {
                player->processBlock (out, midi);
                work();
                listener->processBlock (mic, midi);
            }

            // The microphone's next block: the room is longer than a block, so all it needs was sent.
            speaker.insert (speaker.end(), out.getReadPointer (2), out.getReadPointer (2) + block);
            for (int k = 0; k < block; ++k)
            {
                const auto n = (int64_t) speaker.size() + k - delayFrames;
                const auto direct = n >= 1 ? 0.5f * (speaker[(size_t) n] + speaker[(size_t) n - 1]) : 0.0f;
                const auto value = 0.1f * direct + 1e-4f * (noise.nextFloat() * 2.0f - 1.0f);
                mic.setSample (0, k, value);
                mic.setSample (1, k, value);
            }
        }
    });

    struct Case
    {
        const char* what;
        double workMs;
        bool linkFirst;
        bool stamped = true;
    };
    const Case cases[] = { { "Link first from the start, 1.6 ms before the player", 1.6, true },
                           { "back to back", 0.0, false },
                           { "1.5 ms of other work between", 1.5, false },
                           { "3 ms of other work between", 3.0, false },
                           { "Link first, 0.5 ms before the player", 0.5, true },
                           { "Link first, 1.6 ms before the player, unstamped", 1.6, true, false } };
    runMessages (500);
    for (const auto& c : cases)
    {
        workMs = c.workMs;
        linkFirst = c.linkFirst;
        stamps.stamped = c.stamped;
        // No delay at all before each run: "delay" spans 0 to 800 ms, "fine" -10 to +10.
        delay->setValueNotifyingHost (0.0f);
        fine->setValueNotifyingHost (0.5f);
        runMessages (300);
        // A run whose clicks the microphone could not hear cleanly leaves the delay alone and
        // asks to measure again; this thread is not real-time, so a busy machine can spoil one
        // run, and the user would press MEASURE once more. Three spoilt runs in a row fail.
        auto measured = 0.0f;
        for (int attempt = 0; attempt < (c.stamped ? 3 : 1) && measured == 0.0f; ++attempt)
        {
            // MEASURE sits under the Delay knob: (214, 707, 76, 19) in the pad editor, under the
            // frame's 26 px header at 100 %.
            ASSERT_TRUE (clickOnScreen (editor->getScreenPosition() + juce::Point<int> (214 + 38, 26 + 707 + 9)));
            // A run lasts about 6.1 s; the player evaluates it within 100 ms of its end.
            runMessages (7500);
            measured = delay->getValue() * 800.0f + (fine->getValue() * 20.0f - 10.0f);
            if (measured == 0.0f)
                std::cout << c.what << ": the run asked to measure again\n";
        }

        std::cout << c.what << ": measured " << measured << " ms for " << latencyMs << " ms in real time\n";
        if (! c.stamped && measured == 0.0f)
            continue;
        EXPECT_NEAR (measured, latencyMs, 0.05) << c.what;
    }
    running = false;
    audio.join();

    closeWindow (editor);
    player->releaseResources();
    listener->releaseResources();
}
} // namespace
