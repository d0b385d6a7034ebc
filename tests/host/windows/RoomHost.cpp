// Two hosts in two processes that run their plug-ins in the same cycles, as a JACK graph runs
// two programs' clients: the player in one, Link in the other, meeting through the plug-ins'
// own shared files only. The player's process paces 256-frame cycles in real time at 48 kHz
// and stamps each with its time; the two hand each cycle over through a file both map (the
// "room"), which also carries what the microphone hears: the player's Speaker output 1800.5
// frames late (37.51 ms), at -20 dB, with noise at -80 dBFS. A learnt note presses MEASURE.
//
// usage: qn_room_host player <player module> <room file> <shared folder> <link first: 0|1>
//        qn_room_host link <link module> <room file> <shared folder>
// The player's process prints what MEASURE set and exits 0 when it is within 0.05 ms.
#include <juce_audio_processors/juce_audio_processors.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "../../StateBlob.h"

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int roomFrames = 1800; // and a half: the room reads two frames half and half
constexpr double roomMs = (roomFrames + 0.5) / rate * 1000.0;
// MEASURE's control is pressed after a second; a run lasts about 6.1 s.
constexpr int64_t pressAt = 190, cycles = 190 + 1500;

// The file both processes map.
struct Room
{
    std::atomic<int64_t> opened;   // cycles the player's side has opened
    std::atomic<int64_t> linkDone; // cycles Link has processed
    std::atomic<uint64_t> timeNs;  // the time stamp of the cycle last opened
    std::atomic<int32_t> over;
    float mic[block];
};

struct Stamps : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (0);
        info.setHostTimeNs (timeNs.load());
        return info;
    }
    std::atomic<uint64_t> timeNs { 0 };
};

uint64_t nowNs()
{
    return (uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void pumpFor (int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& module)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, module);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], rate, block, error);
    if (plugin == nullptr)
        std::printf ("%s\n", error.toRawUTF8());
    return plugin;
}

// Maps the room, waiting up to 30 s for the player's side to make it.
std::unique_ptr<juce::MemoryMappedFile> mapRoom (const juce::File& file)
{
    for (int i = 0; i < 3000 && file.getSize() < (juce::int64) sizeof (Room); ++i)
        juce::Thread::sleep (10);
    auto mapped = std::make_unique<juce::MemoryMappedFile> (file, juce::MemoryMappedFile::readWrite);
    return mapped->getData() != nullptr && mapped->getSize() >= sizeof (Room) ? std::move (mapped) : nullptr;
}

void waitUntil (const std::function<bool()>& done)
{
    while (! done())
        std::this_thread::yield();
}

int runPlayer (const juce::String& module, const juce::File& roomFile, bool linkFirst)
{
    auto player = load (module);
    if (player == nullptr)
        return 2;
    // A session whose learnt note 60 on channel 1 presses MEASURE, with no delay yet. (A VST3
    // host hands a plug-in notes as events, controllers only as parameters.)
    juce::MemoryBlock blob = qn::test::stateBlob (
        "<QNPads midi=\"measure=note:1:60\"><PARAM id=\"delay\" value=\"0.0\"/><PARAM id=\"fine\" value=\"0.0\"/></QNPads>");
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    player->setStateInformation (hostState.getData(), (int) hostState.getSize());
    Stamps stamps;
    player->setPlayHead (&stamps);
    player->prepareToPlay (rate, block);

    {
        const auto temporary = roomFile.getSiblingFile (roomFile.getFileName() + ".new");
        juce::MemoryBlock zeros (sizeof (Room), true);
        if (! temporary.replaceWithData (zeros.getData(), zeros.getSize()) || ! temporary.moveFileTo (roomFile))
            return 2;
    }
    const auto mapped = mapRoom (roomFile);
    if (mapped == nullptr)
        return 2;
    auto& room = *static_cast<Room*> (mapped->getData());

    std::atomic<bool> finished { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (player->getTotalNumOutputChannels(), block);
        std::vector<float> speaker;
        juce::Random noise (9);
        const auto start = std::chrono::steady_clock::now();
        for (int64_t b = 0; b < cycles; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::nanoseconds ((int64_t) ((double) (b * block) / rate * 1e9)));
            stamps.timeNs = nowNs();
            // The microphone's block of this cycle: the room is longer than a block.
            for (int k = 0; k < block; ++k)
            {
                const auto n = (int64_t) speaker.size() + k - roomFrames;
                const auto direct = n >= 1 ? 0.5f * (speaker[(size_t) n] + speaker[(size_t) n - 1]) : 0.0f;
                room.mic[k] = 0.1f * direct + 1e-4f * (noise.nextFloat() * 2.0f - 1.0f);
            }
            const auto handOver = [&] {
                room.timeNs = stamps.timeNs.load();
                room.opened = b + 1;
                waitUntil ([&] { return room.linkDone.load() == b + 1; });
            };
            juce::MidiBuffer midi;
            if (b == pressAt)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            if (b == pressAt + 10)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            out.clear();
            if (linkFirst)
                handOver();
            player->processBlock (out, midi);
            if (! linkFirst)
                handOver();
            speaker.insert (speaker.end(), out.getReadPointer (2), out.getReadPointer (2) + block);
        }
        room.over = 1;
        finished = true;
    });
    while (! finished)
        pumpFor (50);
    audio.join();
    // The player evaluates its run on the message thread within 100 ms of its end.
    pumpFor (500);

    float delay = -1.0f, fine = 0.0f;
    for (auto* p : player->getParameters())
    {
        if (p->getName (100) == "Delay")
            delay = p->getValue() * 800.0f;
        if (p->getName (100) == "Fine")
            fine = p->getValue() * 20.0f - 10.0f;
    }
    const auto measured = (double) (delay + fine);
    std::printf ("%s: measured %.3f ms for %.3f ms\n", linkFirst ? "Link first" : "player first", measured, roomMs);
    player->releaseResources();
    return std::abs (measured - roomMs) <= 0.05 ? 0 : 1;
}

int runLink (const juce::String& module, const juce::File& roomFile)
{
    auto link = load (module);
    if (link == nullptr)
        return 2;
    Stamps stamps;
    link->setPlayHead (&stamps);
    link->prepareToPlay (rate, block);
    const auto mapped = mapRoom (roomFile);
    if (mapped == nullptr)
        return 2;
    auto& room = *static_cast<Room*> (mapped->getData());

    std::thread audio ([&] {
        juce::AudioBuffer<float> mic (2, block);
        juce::MidiBuffer midi;
        for (int64_t done = 0; room.over.load() == 0;)
        {
            if (room.opened.load() == done)
            {
                // Not a core of its own between cycles: the machine may have two.
                std::this_thread::sleep_for (std::chrono::microseconds (200));
                continue;
            }
            ++done;
            stamps.timeNs = room.timeNs.load();
            for (int c = 0; c < 2; ++c)
                mic.copyFrom (c, 0, room.mic, block);
            link->processBlock (mic, midi);
            room.linkDone = done;
        }
    });
    while (room.over.load() == 0)
        pumpFor (50);
    audio.join();
    link->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    if (argc < 5 || (mode == "player" && argc < 6) || (mode != "player" && mode != "link"))
    {
        std::printf ("usage: %s player|link <module> <room file> <shared folder> [link first]\n", argv[0]);
        return 2;
    }
    // Both processes' plug-ins meet in this folder's shared files, and nobody else's.
    ::SetEnvironmentVariableW (L"LOCALAPPDATA", juce::String (argv[4]).toWideCharPointer());
    juce::ScopedJuceInitialiser_GUI framework;
    const auto roomFile = juce::File (juce::String (argv[3]));
    return mode == "player" ? runPlayer (argv[2], roomFile, juce::String (argv[5]) == "1") : runLink (argv[2], roomFile);
}
