#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "plugin/standalone/JackLibrary.h"

namespace qn
{
// The app as one JACK client: an output port per output channel, named as the plug-in names
// them ("Main L" ... "Speaker R") whatever the sound card has, a MIDI input whose notes
// reach the plug-in through `midi`, and a MIDI output for what the plug-in sends (the pads'
// lights, through hostCycle::midiOut). When opened, output k is connected to the k-th physical
// playback port where there is one, as the app's channels go to an ALSA card's. The server's
// count of each cycle's first frame is in hostCycle::frame while the callback runs.
//
// The device outlives its server: while open it remembers its ports' connections, and when the
// server stops (killed, crashed, restarted by PipeWire) it closes the dead client, asks again
// four times a second, and once a server answers it joins it as a new client of the same name,
// prepares the player for that server's rate and block size, and connects its ports again by
// name as they were.
// Message thread: everything but the process callback, which runs on JACK's thread.
class JackDevice : public juce::AudioIODevice,
                   private juce::Timer
{
public:
    JackDevice (const JackLibrary& jack, const juce::String& clientName, juce::StringArray outputNames,
                juce::MidiMessageCollector& midi);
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

private:
    // Opens a client on the running server with the app's ports; false when none answers.
    bool join();
    void leaveClient();
    void timerCallback() override;
    void rememberConnections();
    void connectAsBefore();
    std::vector<jack_port_t*> allPorts() const;
    static int processCallback (jack_nframes_t frames, void* device);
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
    // Each of the app's ports (outputs, MIDI in, MIDI out, in that order) by index, with the
    // full names of the ports it was connected to when last looked.
    std::vector<std::pair<size_t, juce::String>> connections;
    bool connectionsKnown = false;
    bool emptySeenBefore = false;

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
};
} // namespace qn
