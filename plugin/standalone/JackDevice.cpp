#include "plugin/standalone/JackDevice.h"

#include "plugin/standalone/HostCycle.h"

namespace qn
{
namespace
{
// How often a waiting device asks for a server, and an open one looks at its connections.
constexpr int lookEveryMs = 250;
} // namespace

JackDevice::JackDevice (const JackLibrary& j, const juce::String& nameAsClient, juce::StringArray names, juce::MidiMessageCollector& m)
    : juce::AudioIODevice (JackDeviceType::deviceName, "JACK"),
      jack (j),
      clientName (nameAsClient),
      outputNames (std::move (names)),
      midi (m)
{
    if (! join())
        lastError = "No JACK server is running";
}

JackDevice::~JackDevice()
{
    stopTimer();
    close();
    leaveClient();
}

bool JackDevice::join()
{
    jack_status_t status {};
    client = jack.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    outputPorts.clear();
    for (const auto& portName : outputNames)
        outputPorts.push_back (jack.portRegister (client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    midiPort = jack.portRegister (client, "MIDI in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    midiOutPort = jack.portRegister (client, "MIDI out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    channels.assign (outputPorts.size(), nullptr);
    jack.setProcessCallback (client, processCallback, this);
    jack.onShutdown (client, shutdownCallback, this);
    serverGone = false;
    return true;
}

// A client whose server is gone must still be closed: that ends its threads.
void JackDevice::leaveClient()
{
    if (client != nullptr)
        jack.clientClose (client);
    client = nullptr;
    outputPorts.clear();
    midiPort = midiOutPort = nullptr;
}

void JackDevice::timerCallback()
{
    if (! active)
        return;
    if (! serverGone)
    {
        rememberConnections();
        return;
    }
    leaveClient();
    if (! join())
        return;
    // A server that came back may run at another rate or block size: the player prepares for
    // it before the first cycle.
    {
        const std::lock_guard<std::mutex> hold (callbackLock);
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
    }
    if (std::find (outputPorts.begin(), outputPorts.end(), nullptr) != outputPorts.end() || midiPort == nullptr
        || midiOutPort == nullptr || jack.activate (client) != 0)
    {
        // Counted as gone again: the next look tries anew.
        serverGone = true;
        return;
    }
    connectAsBefore();
}

std::vector<jack_port_t*> JackDevice::allPorts() const
{
    auto ports = outputPorts;
    ports.push_back (midiPort);
    ports.push_back (midiOutPort);
    return ports;
}

void JackDevice::rememberConnections()
{
    std::vector<std::pair<size_t, juce::String>> now;
    const auto ports = allPorts();
    for (size_t k = 0; k < ports.size(); ++k)
    {
        if (ports[k] == nullptr)
            continue;
        if (const auto** others = jack.portGetConnections (ports[k]))
        {
            for (auto** other = others; *other != nullptr; ++other)
                now.emplace_back (k, juce::String::fromUTF8 (*other));
            jack.free (others);
        }
    }
    // A server being killed may answer "no connections" before it says it is gone: no
    // connections at all count only once seen twice in a row.
    if (now.empty() && ! connections.empty() && ! emptySeenBefore)
    {
        emptySeenBefore = true;
        return;
    }
    emptySeenBefore = false;
    if (serverGone)
        return;
    connections = std::move (now);
    connectionsKnown = true;
}

void JackDevice::connectAsBefore()
{
    if (! connectionsKnown)
    {
        connectToPlayback();
        return;
    }
    // Each end by its name: ports of other clients that are back connect again, those that
    // are not are skipped, and come back to nothing.
    const auto ports = allPorts();
    for (const auto& [k, other] : connections)
    {
        if (k >= ports.size() || ports[k] == nullptr)
            continue;
        const auto* ours = jack.portName (ports[k]);
        const auto isInput = ports[k] == midiPort;
        if (isInput)
            jack.connect (client, other.toRawUTF8(), ours);
        else
            jack.connect (client, ours, other.toRawUTF8());
    }
}

juce::Array<double> JackDevice::getAvailableSampleRates()
{
    return { getCurrentSampleRate() };
}

juce::Array<int> JackDevice::getAvailableBufferSizes()
{
    return { getDefaultBufferSize() };
}

int JackDevice::getDefaultBufferSize()
{
    return client != nullptr ? (int) jack.getBufferSize (client) : 0;
}

double JackDevice::getCurrentSampleRate()
{
    return client != nullptr ? (double) jack.getSampleRate (client) : 0.0;
}

juce::BigInteger JackDevice::getActiveOutputChannels() const
{
    juce::BigInteger all;
    all.setRange (0, (int) outputPorts.size(), true);
    return all;
}

// The server's rate and block size hold whatever is asked: JACK sets them, not its clients.
juce::String JackDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    if (client == nullptr || serverGone)
        return getLastError();
    if (std::find (outputPorts.begin(), outputPorts.end(), nullptr) != outputPorts.end() || midiPort == nullptr
        || midiOutPort == nullptr)
        return lastError = "JACK refused the app's ports";
    if (! active)
    {
        if (jack.activate (client) != 0)
            return lastError = "JACK did not start the app's client";
        active = true;
        connectAsBefore();
        startTimer (lookEveryMs);
    }
    lastError.clear();
    return {};
}

void JackDevice::connectToPlayback()
{
    const auto** playback = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback == nullptr)
        return;
    for (size_t k = 0; k < outputPorts.size() && playback[k] != nullptr; ++k)
        jack.connect (client, jack.portName (outputPorts[k]), playback[k]);
    jack.free (playback);
}

void JackDevice::close()
{
    stop();
    stopTimer();
    if (active && client != nullptr && ! serverGone)
        jack.deactivate (client);
    active = false;
}

void JackDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! active || newCallback == nullptr || newCallback == callback)
        return;
    newCallback->audioDeviceAboutToStart (this);
    auto* previous = callback;
    {
        const std::lock_guard<std::mutex> hold (callbackLock);
        callback = newCallback;
    }
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

void JackDevice::stop()
{
    juce::AudioIODeviceCallback* previous = nullptr;
    {
        const std::lock_guard<std::mutex> hold (callbackLock);
        std::swap (previous, callback);
    }
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

int JackDevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackDevice*> (device)->process ((int) frames);
    return 0;
}

void JackDevice::shutdownCallback (void* device)
{
    static_cast<JackDevice*> (device)->serverGone = true;
}

void JackDevice::process (int frames)
{
    // Notes first, so that a note of this cycle is heard in it.
    auto* events = jack.portGetBuffer (midiPort, (jack_nframes_t) frames);
    const auto count = jack.midiEventCount (events);
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        // Channel messages only: anything longer (system exclusive) would need memory here.
        if (jack.midiEventGet (&event, events, i) == 0 && event.size > 0 && event.size <= 3)
            midi.addMessageToQueue (juce::MidiMessage (event.buffer, (int) event.size, now));
    }

    for (size_t k = 0; k < outputPorts.size(); ++k)
        channels[k] = static_cast<float*> (jack.portGetBuffer (outputPorts[k], (jack_nframes_t) frames));
    // JACK's buffer holds last cycle's events until cleared.
    outEvents = jack.portGetBuffer (midiOutPort, (jack_nframes_t) frames);
    jack.midiClearBuffer (outEvents);

    // Never waits: while the callback is being changed, this cycle is silent.
    std::unique_lock<std::mutex> hold (callbackLock, std::try_to_lock);
    if (hold.owns_lock() && callback != nullptr)
    {
        hostCycle::frame = jack.lastFrameTime != nullptr ? (int64_t) jack.lastFrameTime (client) : -1;
        hostCycle::midiOut = { this, [] (void* device, const uint8_t* bytes, int size)
                               {
                                   // The pads' lights, sixteen short messages at most, fit any
                                   // cycle's buffer.
                                   auto& self = *static_cast<JackDevice*> (device);
                                   self.jack.midiEventWrite (self.outEvents, 0, bytes, (size_t) size);
                               } };
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, channels.data(), (int) channels.size(), frames, {});
        hostCycle::midiOut = {};
        hostCycle::frame = -1;
        return;
    }
    for (auto* channel : channels)
        juce::FloatVectorOperations::clear (channel, frames);
}

JackDeviceType::JackDeviceType (juce::String name, juce::StringArray outputs, juce::MidiMessageCollector& m)
    : juce::AudioIODeviceType ("JACK"),
      clientName (std::move (name)),
      outputNames (std::move (outputs)),
      midi (m)
{
}

bool JackDeviceType::serverRunning (const juce::String& clientName)
{
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return false;
    jack_status_t status {};
    auto* probe = jack->clientOpen ((clientName + " probe").toRawUTF8(), JackNoStartServer, &status);
    if (probe == nullptr)
        return false;
    jack->clientClose (probe);
    return true;
}

void JackDeviceType::scanForDevices()
{
    found = serverRunning (clientName);
}

// The one device serves both directions: a type without separate inputs and outputs has the
// framework's dialog name the chosen device as the input too, and the device manager refuses a
// name its type does not list.
juce::StringArray JackDeviceType::getDeviceNames (bool) const
{
    return found ? juce::StringArray { deviceName } : juce::StringArray {};
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return found ? 0 : -1;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return device != nullptr && device->getName() == deviceName ? 0 : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputName, const juce::String& inputName)
{
    const auto* jack = JackLibrary::get();
    if (jack == nullptr || (outputName != deviceName && inputName != deviceName))
        return nullptr;
    auto device = std::make_unique<JackDevice> (*jack, clientName, outputNames, midi);
    return device->getLastError().isEmpty() ? device.release() : nullptr;
}
} // namespace qn
