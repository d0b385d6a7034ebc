// A host for the remote page's browser test: the built plug-in (VST3 or LV2) with pad 3 and
// pad 7 holding files of a constant level (0.15 and 0.35), its session's REMOTE switch on, its
// window on the screen showing the link, and blocks paced in real time. It tells the test on
// stdout: "ready" once the link is shown, then "level L" whenever Speaker's level (the largest
// sample of each 50 ms) changes, and it takes "note N" (a MIDI note-on for the next block),
// "link" (a click on "Link..." again, for a window that was not ready for the first) and
// "quit" on stdin.
// Usage: qn_remote_host vst3|lv2 <scratch folder>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "PluginFormats.h"
#include "../StateBlob.h"

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
void runMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (5);
}

// Thirty seconds of stereo at one level, as a 32-bit float WAV file.
bool writeLevel (const juce::File& file, float level)
{
    constexpr int frames = 48000 * 30;
    juce::MemoryOutputStream out;
    const auto dataBytes = frames * 2 * 4;
    out.write ("RIFF", 4);
    out.writeInt (36 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (3); // IEEE float
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 8);
    out.writeShort (8);
    out.writeShort (32);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < frames * 2; ++i)
        out.writeFloat (level);
    return file.replaceWithData (out.getData(), out.getDataSize());
}

bool clickOnScreen (juce::Point<int> p)
{
    juce::ChildProcess xdotool;
    if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (p.x), juce::String (p.y), "click", "1" }))
        return false;
    while (xdotool.isRunning())
        runMessages (20);
    return xdotool.getExitCode() == 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s vst3|lv2 <scratch folder>\n", argv[0]);
        return 2;
    }
    // JUCE installs its forgiving X error handler only for applications; windows on a
    // virtual screen need it.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& format = juce::String (argv[1]) == "lv2" ? qn::test::lv2Format() : qn::test::vst3Format();
    const juce::File scratch (juce::String::fromUTF8 (argv[2]));
    const auto pad3 = scratch.getChildFile ("level 15.wav");
    const auto pad7 = scratch.getChildFile ("level 35.wav");
    // Page 2's pad 4, named "Band".
    const auto pad20 = scratch.getChildFile ("level 55.wav");
    if (! writeLevel (pad3, 0.15f) || ! writeLevel (pad7, 0.35f) || ! writeLevel (pad20, 0.55f))
        return 1;

    auto plugin = qn::test::load (format);
    if (plugin == nullptr)
        return 1;
    const auto blob = qn::test::stateBlob ("<QNPads file3=\"" + pad3.getFullPathName() + "\" file7=\"" + pad7.getFullPathName()
                                           + "\" file20=\"" + pad20.getFullPathName()
                                           + "\" pagename2=\"Band\" colour3=\"4\" label7=\"Seven\" endwarn=\"29\" remote=\"1\"/>");
    const auto state = format.hostState (*plugin, blob);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    plugin->prepareToPlay (rate, block);

    std::atomic<bool> running { true };
    std::atomic<int> note { -1 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (4, block);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        float peak = 0.0f, told = -1.0f;
        int framesInWindow = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int64_t b = 0; running; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::nanoseconds ((int64_t) ((double) (b * block) / rate * 1e9)));
            midi.clear();
            if (const auto n = note.exchange (-1); n >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
            out.clear();
            plugin->processBlock (out, midi);
            peak = std::max (peak, out.getMagnitude (2, 0, block));
            if ((framesInWindow += block) >= (int) rate / 20)
            {
                const auto level = std::round (peak * 100.0f) / 100.0f;
                if (level != told)
                {
                    std::printf ("level %.2f\n", (double) level);
                    std::fflush (stdout);
                    told = level;
                }
                peak = 0.0f;
                framesInWindow = 0;
            }
        }
    });

    // The window with its REMOTE switch on; "Link..." shows the link and its code.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr)
        return 1;
    editor->setTopLeftPosition (20, 20);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    runMessages (1500);
    // "Link..." lies at (100, 262, 74, 26) in the pads' editor, under the frame's 26 px header.
    const auto showLink = [&editor] { return clickOnScreen (editor->getScreenPosition() + juce::Point<int> (100 + 37, 26 + 262 + 13)); };
    if (! showLink())
        return 1;
    runMessages (700);
    std::printf ("ready\n");
    std::fflush (stdout);

    std::atomic<bool> quit { false }, linkAgain { false };
    std::thread commands ([&] {
        std::string line;
        while (std::getline (std::cin, line))
        {
            if (line.rfind ("note ", 0) == 0)
                note = std::atoi (line.c_str() + 5);
            else if (line == "link")
                linkAgain = true;
            else if (line == "quit")
                break;
        }
        quit = true;
    });
    while (! quit)
    {
        runMessages (20);
        if (linkAgain.exchange (false))
            showLink();
    }
    commands.join();
    running = false;
    audio.join();
    runMessages (200);
    editor.reset();
    runMessages (50);
    plugin->releaseResources();
    return 0;
}
