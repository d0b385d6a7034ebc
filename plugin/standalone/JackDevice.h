#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "plugin/standalone/JackLibrary.h"
#include "plugin/standalone/KeptConnections.h"

namespace qn
{
// The app as one JACK client: an output port per output channel, named as the plug-in names
// them ("Main L" ... "Speaker R") whatever the sound card has, a MIDI input whose notes
// reach the plug-in through `midi`, and a MIDI output for what the plug-in sends (the pads'
// lights, through hostCycle::midiOut). When opened, output k is connected to the k-th physical
// playback port where there is one, as the app's channels go to an ALSA card's. The server's
// count of each cycle's first frame is in hostCycle::frame while the callback runs.
//
// The device outlives its server: while open it keeps its ports' connections (KeptConnections.h:
// made again when another client comes back, and at the next start from the app's settings),
// and when the server stops (killed, crashed, restarted by PipeWire) it closes the dead client,
// asks again four times a second, and once a server answers it joins it as a new client of the
// same name, prepares the player for that server's rate and block size, and connects its ports
// again by name as they were. With no connections kept at all (a first start) it connects its
// outputs to the first playback ports.
// Message thread: everything but the process callback, which runs on JACK's thread.
class JackDevice : public juce::AudioIODevice,
                   private juce::Timer
{
public:
    JackDevice (const JackLibrary& jack, const juce::String& clientName, juce::StringArray outputNames,
                juce::MidiMessageCollector& midi, std::optional<KeptConnections> kept);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override { return outputNames; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int bufferSize) override;
    void close() override;
    bool isOpen() override { return active; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return serverGone ? juce::String ("The JACK server stopped") : lastError; }
    int getCurrentBufferSizeSamples() override { return getDefaultBufferSize(); }
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return getDefaultBufferSize(); }
    int getInputLatencyInSamples() override { return 0; }

    // Open, and its server gone: the device waits for one to join.
    bool waitingForServer() const { return active && serverGone; }
    // The connections kept, as the app saves them; empty text until the device has looked.
    juce::String keptConnectionsText() const { return kept.has_value() ? kept->toText() : juce::String(); }
    bool hasKeptConnections() const { return kept.has_value(); }

private:
    // Opens a client on the running server with the app's ports; false when none answers.
    bool join();
    void leaveClient();
    void timerCallback() override;
    // Looks at the ports' connections, keeps what is new and makes what is kept and missing.
    void followConnections();
    void connectAsBefore();
    jack_port_t* portNamed (const juce::String& ours) const;
    std::vector<jack_port_t*> allPorts() const;
    static int processCallback (jack_nframes_t frames, void* device);
    // The server's word, on its notification thread, that a connection ended or a client left.
    static void connectionCallback (jack_port_id_t a, jack_port_id_t b, int connected, void* device);
    static void clientCallback (const char* name, int registered, void* device);
    static void shutdownCallback (void* device);
    void process (int frames);
    void connectToPlayback();

    const JackLibrary& jack;
    const juce::String clientName;
    const juce::StringArray outputNames;
    juce::MidiMessageCollector& midi;
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> outputPorts;
    jack_port_t* midiPort = nullptr;
    jack_port_t* midiOutPort = nullptr;
    // This cycle's buffer of the MIDI output; the process callback's only.
    void* outEvents = nullptr;
    std::vector<float*> channels;
    bool active = false;
    juce::String lastError;
    // None until the device has looked at its connections or was given those of a last start.
    std::optional<KeptConnections> kept;
    // What the notification thread heard, for the next look (at the time it heard it).
    struct Heard
    {
        bool clientLeft = false;
        KeptConnections::Connection connection;
        juce::String client;
        double atMs = 0.0;
    };
    std::mutex heardLock;
    std::vector<Heard> heard;

    std::mutex callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<bool> serverGone { false };
};

// JACK among the app's audio device types: one device, the running JACK server, listed (as an
// output and as an input alike) only while a server answered the last scan.
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    JackDeviceType (juce::String clientName, juce::StringArray outputNames, juce::MidiMessageCollector& midi);

    // The connections a device opened from now on starts with (the app's last ones).
    void keepConnections (std::optional<KeptConnections> connections) { keptConnections = std::move (connections); }

    // True when a JACK server answers now.
    static bool serverRunning (const juce::String& clientName);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

    static constexpr const char* deviceName = "JACK server";

private:
    const juce::String clientName;
    const juce::StringArray outputNames;
    juce::MidiMessageCollector& midi;
    bool found = false;
    std::optional<KeptConnections> keptConnections;
};
} // namespace qn
