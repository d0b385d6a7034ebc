#include "plugin/standalone/JackDevice.h"

#include "plugin/standalone/HostCycle.h"

#include <set>

namespace qn
{
namespace
{
// How often a waiting device asks for a server, and an open one looks at its connections.
constexpr int lookEveryMs = 250;
} // namespace

JackDevice::JackDevice (const JackLibrary& j, const juce::String& nameAsClient, juce::StringArray names, juce::MidiMessageCollector& m,
                        std::optional<KeptConnections> keptBefore)
    : juce::AudioIODevice (JackDeviceType::deviceName, "JACK"),
      jack (j),
      clientName (nameAsClient),
      outputNames (std::move (names)),
      midi (m),
      kept (std::move (keptBefore))
{
    if (! join())
        lastError = "No JACK server is running";
}

JackDevice::~JackDevice()
{
    // The timer goes first so that no look can join a server again, and the client last, since
    // `close` may still deactivate it.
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
    jack.setPortConnectCallback (client, connectionCallback, this);
    jack.setClientRegistrationCallback (client, clientCallback, this);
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
    if (kept.has_value())
        kept->serverLost();
    const std::lock_guard<std::mutex> hold (heardLock);
    heard.clear();
    outputPorts.clear();
    midiPort = midiOutPort = nullptr;
}

void JackDevice::timerCallback()
{
    if (! active)
        return;
    if (! serverGone)
    {
        followConnections();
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
    // The order gives the indexes kept in `connections`, so it must not change between remembering
    // and connecting: with four outputs, 4 is MIDI in and 5 is MIDI out.
    auto ports = outputPorts;
    ports.push_back (midiPort);
    ports.push_back (midiOutPort);
    return ports;
}

jack_port_t* JackDevice::portNamed (const juce::String& ours) const
{
    if (ours == "MIDI in")
        return midiPort;
    if (ours == "MIDI out")
        return midiOutPort;
    const auto k = outputNames.indexOf (ours);
    return k >= 0 && k < (int) outputPorts.size() ? outputPorts[(size_t) k] : nullptr;
}

void JackDevice::followConnections()
{
    if (client == nullptr || serverGone)
        return;
    std::vector<KeptConnections::Connection> now;
    const auto names = [this]
    {
        auto all = outputNames;
        all.add ("MIDI in");
        all.add ("MIDI out");
        return all;
    }();
    for (const auto& ours : names)
    {
        auto* port = portNamed (ours);
        if (port == nullptr)
            continue;
        if (const auto** others = jack.portGetConnections (port))
        {
            for (auto** other = others; *other != nullptr; ++other)
                now.push_back ({ ours, juce::String::fromUTF8 (*other) });
            jack.free (others);
        }
    }
    // Every port there is, as the server lists them (looking each up by its name may miss a
    // port while the server reorders its graph after a change).
    std::set<juce::String> ports;
    if (const auto** all = jack.getPorts (client, nullptr, nullptr, 0))
    {
        for (auto** port = all; *port != nullptr; ++port)
            ports.insert (juce::String::fromUTF8 (*port));
        jack.free (all);
    }
    if (! kept.has_value())
        kept.emplace();
    {
        const std::lock_guard<std::mutex> hold (heardLock);
        for (const auto& h : heard)
        {
            if (h.clientLeft)
                kept->clientLeft (h.client, h.atMs);
            else
                kept->ended (h.connection, h.atMs);
        }
        heard.clear();
    }
    const auto toMake = kept->look (now, [&ports] (const juce::String& other) { return ports.count (other) > 0; },
                                    juce::Time::getMillisecondCounterHiRes());
    // Each end by its name: the app's MIDI input is the only port others connect into.
    for (const auto& c : toMake)
    {
        auto* port = portNamed (c.ours);
        if (port == nullptr)
            continue;
        if (port == midiPort)
            jack.connect (client, c.other.toRawUTF8(), jack.portName (port));
        else
            jack.connect (client, jack.portName (port), c.other.toRawUTF8());
    }
}

void JackDevice::connectionCallback (jack_port_id_t a, jack_port_id_t b, int connected, void* device)
{
    auto& self = *static_cast<JackDevice*> (device);
    if (connected != 0 || self.client == nullptr)
        return;
    auto* first = self.jack.portById (self.client, a);
    auto* second = self.jack.portById (self.client, b);
    if (first == nullptr || second == nullptr)
        return;
    const auto firstIsOurs = self.jack.portIsMine (self.client, first) != 0;
    auto* ours = firstIsOurs ? first : second;
    auto* other = firstIsOurs ? second : first;
    if (self.jack.portIsMine (self.client, ours) == 0)
        return;
    // The app's own name of its port: the part after "<client>:".
    const auto ourName = juce::String::fromUTF8 (self.jack.portName (ours)).fromFirstOccurrenceOf (":", false, false);
    const std::lock_guard<std::mutex> hold (self.heardLock);
    self.heard.push_back ({ false, { ourName, juce::String::fromUTF8 (self.jack.portName (other)) }, {},
                            juce::Time::getMillisecondCounterHiRes() });
}

void JackDevice::clientCallback (const char* name, int registered, void* device)
{
    auto& self = *static_cast<JackDevice*> (device);
    if (registered != 0 || name == nullptr)
        return;
    const std::lock_guard<std::mutex> hold (self.heardLock);
    self.heard.push_back ({ true, {}, juce::String::fromUTF8 (name), juce::Time::getMillisecondCounterHiRes() });
}

void JackDevice::connectAsBefore()
{
    if (! kept.has_value())
    {
        connectToPlayback();
        return;
    }
    // Ports of other clients that are back connect again; those that are not are made when
    // they come.
    followConnections();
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
    // Four outputs set bits 0 to 3.
    all.setRange (0, (int) outputPorts.size(), true);
    return all;
}

// The server's rate and block size hold whatever is asked: JACK sets them, not its clients.
juce::String JackDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    // With the server gone, `getLastError` tells that instead of the stored text.
    if (client == nullptr || serverGone)
        return getLastError();
    if (std::find (outputPorts.begin(), outputPorts.end(), nullptr) != outputPorts.end() || midiPort == nullptr
        || midiOutPort == nullptr)
        return lastError = "JACK refused the app's ports";
    // Opening an open device changes nothing about the client.
    if (! active)
    {
        if (jack.activate (client) != 0)
            return lastError = "JACK did not start the app's client";
        active = true;
        // Only after activation: JACK does not connect the ports of an inactive client.
        connectAsBefore();
        startTimer (lookEveryMs);
    }
    lastError.clear();
    return {};
}

void JackDevice::connectToPlayback()
{
    // Seen from JACK, the sound card's playback ports are inputs.
    const auto** playback = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback == nullptr)
        return;
    // Stops at the shorter list: four outputs and two playback ports connect the first two outputs
    // only.
    for (size_t k = 0; k < outputPorts.size() && playback[k] != nullptr; ++k)
        jack.connect (client, jack.portName (outputPorts[k]), playback[k]);
    jack.free (playback);
}

void JackDevice::close()
{
    // The callback is taken out first, while the client still runs. The client itself is kept, so
    // the device can be opened again.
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
    // Prepared before `process` can see it and outside the lock, so the previous callback plays on
    // meanwhile.
    newCallback->audioDeviceAboutToStart (this);
    auto* previous = callback;
    {
        const std::lock_guard<std::mutex> hold (callbackLock);
        callback = newCallback;
    }
    // `process` holds the lock while it runs a callback, so after the exchange no cycle is still
    // inside the previous one.
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

void JackDevice::stop()
{
    juce::AudioIODeviceCallback* previous = nullptr;
    {
        // Waits for a cycle in progress to end; from then on `process` finds no callback and
        // writes silence.
        const std::lock_guard<std::mutex> hold (callbackLock);
        std::swap (previous, callback);
    }
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

int JackDevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackDevice*> (device)->process ((int) frames);
    // JACK takes any other value as an error.
    return 0;
}

void JackDevice::shutdownCallback (void* device)
{
    // Only the flag is set on JACK's thread; closing and joining again are left to the timer.
    static_cast<JackDevice*> (device)->serverGone = true;
}

void JackDevice::process (int frames)
{
    // Notes first, so that a note of this cycle is heard in it.
    auto* events = jack.portGetBuffer (midiPort, (jack_nframes_t) frames);
    const auto count = jack.midiEventCount (events);
    // One time in seconds for all notes of the cycle; their own frame offsets within it are not
    // used.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        // Channel messages only: anything longer (system exclusive) would need memory here.
        if (jack.midiEventGet (&event, events, i) == 0 && event.size > 0 && event.size <= 3)
            midi.addMessageToQueue (juce::MidiMessage (event.buffer, (int) event.size, now));
    }

    // Port buffers hold for one cycle only, so they are fetched each time.
    for (size_t k = 0; k < outputPorts.size(); ++k)
        channels[k] = static_cast<float*> (jack.portGetBuffer (outputPorts[k], (jack_nframes_t) frames));
    // JACK's buffer holds last cycle's events until cleared.
    outEvents = jack.portGetBuffer (midiOutPort, (jack_nframes_t) frames);
    // Done before the lock is tried, so a silent cycle sends no old events either.
    jack.midiClearBuffer (outEvents);

    // Never waits: while the callback is being changed, this cycle is silent.
    std::unique_lock<std::mutex> hold (callbackLock, std::try_to_lock);
    if (hold.owns_lock() && callback != nullptr)
    {
        // The function may be absent from the library, and -1 then says that no count is known.
        hostCycle::frame = jack.lastFrameTime != nullptr ? (int64_t) jack.lastFrameTime (client) : -1;
        // A plain function pointer cannot carry the device, so it travels as `port`. Each message
        // is written at frame 0 of the cycle.
        hostCycle::midiOut = { this, [] (void* device, const uint8_t* bytes, int size)
                               {
                                   // The pads' lights, sixteen short messages at most, fit any
                                   // cycle's buffer.
                                   auto& self = *static_cast<JackDevice*> (device);
                                   self.jack.midiEventWrite (self.outEvents, 0, bytes, (size_t) size);
                               } };
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, channels.data(), (int) channels.size(), frames, {});
        // Taken back at once, as `outEvents` is good for this cycle only.
        hostCycle::midiOut = {};
        hostCycle::frame = -1;
        return;
    }
    // Reached without a callback or without the lock: the buffers must be written, or they could
    // sound with what they held before.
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
    // A name of its own keeps the probe apart from the app's client.
    auto* probe = jack->clientOpen ((clientName + " probe").toRawUTF8(), JackNoStartServer, &status);
    if (probe == nullptr)
        return false;
    jack->clientClose (probe);
    return true;
}

void JackDeviceType::scanForDevices()
{
    // The names and the default index answer from this last scan, not from the server.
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
    auto device = std::make_unique<JackDevice> (*jack, clientName, outputNames, midi, keptConnections);
    return device->getLastError().isEmpty() ? device.release() : nullptr;
}
} // namespace qn
