// The plug-in's window in a small host on a (virtual) screen, for as long as asked, while the
// host does nothing else: prints the CPU time the whole process (window, message loop and,
// when pads play, the audio thread) used, as a share of one core, and the X server's beside it.
//
// usage: qn_window_cpu <plug-in .vst3> <audio file> <idle|pages|playing|mouse|empty> <seconds> <X server pid>
//        qn_window_cpu --standalone-settings <audio file>
//   (the second form writes the same sixteen pads into the Standalone app's settings in $HOME,
//   where the app finds its last state when it starts)
// In "mouse" mode something else (the script, with xdotool) moves the pointer over the grid.
// "empty" shows a blank window of the same size instead of the plug-in's: what the framework
// itself costs (each of its windows on Linux wakes 60 to 100 times a second for the display's
// refresh, and its VST3 host flushes parameters 60 times a second).
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

double processSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + usage.ru_stime.tv_usec * 1e-6;
}

// User and system time of another process, from /proc.
double otherProcessSeconds (int pid)
{
    std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stoull (field);
    return (double) ticks / (double) ::sysconf (_SC_CLK_TCK);
}

// Runs the message loop as a host's does, asleep until an event comes. The window's own
// timers wake it at least every 50 ms, so the end is never more than that late.
void runMessages (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

// The plug-in's state: each of the first `count` pads holds the file; pads 1 to 4 loop. Eight
// pages of pads are named, as a show of 128 pads would be.
juce::MemoryBlock showState (const juce::File& audio, int count = 16)
{
    juce::XmlElement pads ("QNPads");
    for (int pad = 1; pad <= count; ++pad)
        pads.setAttribute ("file" + juce::String (pad), audio.getFullPathName());
    for (int page = 1; page <= 8 && count > 16; ++page)
        pads.setAttribute ("pagename" + juce::String (page), "Act " + juce::String (page));
    for (int pad = 1; pad <= 4; ++pad)
    {
        auto* loop = pads.createNewChildElement ("PARAM");
        loop->setAttribute ("id", "loop" + juce::String (pad));
        loop->setAttribute ("value", 1.0);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (pads, blob);
    return blob;
}

// The same state as a JUCE VST3 host hands it to the plug-in.
juce::MemoryBlock stateWithPads (const juce::File& audio, int count)
{
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (showState (audio, count).toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (host, state);
    return state;
}
} // namespace

// Where the framework's Standalone app keeps its settings, with the state it restores at start.
int writeStandaloneSettings (const juce::File& audio)
{
    // The settings file saves through a timer of the framework's.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::PropertiesFile::Options options;
    options.applicationName = "QN Vorrel";
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    juce::PropertiesFile settings (options);
    settings.setValue ("filterState", showState (audio).toBase64Encoding());
    return settings.saveIfNeeded() ? 0 : 1;
}

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]) == "--standalone-settings")
        return writeStandaloneSettings (juce::File (argv[2]));
    if (argc != 6)
    {
        std::fprintf (stderr, "usage: %s <plug-in .vst3> <audio file> <idle|pages|playing|mouse|empty> <seconds> <X server pid>\n",
                      argv[0]);
        return 2;
    }
    const juce::String mode (argv[3]);
    const auto seconds = juce::String (argv[4]).getDoubleValue();
    const auto xServer = juce::String (argv[5]).getIntValue();

    // JUCE installs its forgiving X error handler only for applications.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, argv[1]);
    juce::String error;
    auto plugin = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found[0], rate, block, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], error.toRawUTF8());
        return 1;
    }
    // "pages": every pad of the eight pages holds the file, and the window rests.
    const auto state = stateWithPads (juce::File (argv[2]), mode == "pages" ? 128 : 16);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    plugin->prepareToPlay (rate, block);

    std::unique_ptr<juce::Component> editor;
    if (mode == "empty")
    {
        editor = std::make_unique<juce::Component>();
        editor->setSize (982, 768);
        editor->setOpaque (true);
    }
    else
    {
        editor.reset (plugin->createEditorIfNeeded());
    }
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    // Pads 1 to 4 (looping) started by MIDI and kept playing, blocks paced in real time.
    std::atomic<bool> running { mode == "playing" };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), block);
        const auto start = std::chrono::steady_clock::now();
        for (int64_t b = 0; running; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::nanoseconds ((int64_t) ((double) (b * block) / rate * 1e9)));
            juce::MidiBuffer midi;
            if (b == 0)
                for (int note = 36; note < 40; ++note)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            buffer.clear();
            plugin->processBlock (buffer, midi);
        }
    });

    // With eight pages, the 128 pads' loudness is measured in the background first.
    runMessages (mode == "pages" ? 8.0 : 1.0);
    const auto processBefore = processSeconds();
    const auto serverBefore = otherProcessSeconds (xServer);
    runMessages (seconds);
    const auto process = (processSeconds() - processBefore) / seconds * 100.0;
    const auto server = (otherProcessSeconds (xServer) - serverBefore) / seconds * 100.0;
    std::printf ("%-8s %5.2f %% of one core (X server %5.2f %%)\n", mode.toRawUTF8(), process, server);

    running = false;
    audio.join();
    editor.reset();
    runMessages (0.2);
    plugin->releaseResources();
    return 0;
}
