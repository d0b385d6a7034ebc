#include "engine/control/OscServer.h"

#include "engine/control/OscCommands.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qn
{
namespace
{
constexpr int ticksPerSecond = 20;
constexpr int largestDatagram = 65536;

juce::String padAddress (int pad, const char* what)
{
    return "/vorrel/pad/" + juce::String (pad + 1) + "/" + what;
}

double steadySeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

OscServer::OscServer (OscShow& s, Clock c) : juce::Thread ("OSC"), show (s), clock (c ? std::move (c) : Clock (steadySeconds)) {}

OscServer::~OscServer()
{
    // Must come before the members go, since run and timerCallback use them.
    stop();
}

OscServer::Status OscServer::start (int wantedPort, bool fromNetwork)
{
    // Frees the server's own port first; otherwise starting again on the same one would find it
    // taken.
    stop();
    wantedPort = juce::jlimit (1, 65535, wantedPort);
    // From 9000 this tries 9000 to 9019; from 65530 it ends at 65535.
    for (int port = wantedPort; port < wantedPort + portsTried && port <= 65535; ++port)
    {
        auto candidate = std::make_unique<juce::DatagramSocket> (false);
        // The framework makes its sockets share ports; a port shared with another program
        // would split the datagrams between the two. This one is the port's alone, or taken.
        candidate->setEnablePortReuse (false);
        const auto bound = fromNetwork ? candidate->bindToPort (port) : candidate->bindToPort (port, "127.0.0.1");
        if (! bound)
            continue;
        // The socket must be in place before startThread, because run uses it without a null
        // check.
        socket = std::move (candidate);
        // The address given here is only the sender's default target: send names each subscriber's
        // own.
        sender.connectToSocket (*socket, "127.0.0.1", port);
        state.listening = true;
        state.port = port;
        state.text = fromNetwork ? "Listening on port " + juce::String (port) + ",\nopen to the network"
                                 : "Listening on 127.0.0.1:" + juce::String (port);
        if (port != wantedPort)
            state.text << "\n(" << wantedPort << " is taken)";
        startThread();
        startTimerHz (ticksPerSecond);
        return state;
    }
    state = { false, 0, "No free port\nfrom " + juce::String (wantedPort) + " to " + juce::String (wantedPort + portsTried - 1) };
    return state;
}

void OscServer::stop()
{
    // The timer goes first, so no callback sends through a socket that is being closed.
    stopTimer();
    if (socket != nullptr)
    {
        // The flag is set before the shutdown, so a wait ended by it finds the thread already told
        // to leave.
        signalThreadShouldExit();
        socket->shutdown();
        stopThread (2000);
        // The sender refers to this socket without owning it, so it lets go before the socket is
        // destroyed.
        sender.disconnect();
        socket.reset();
    }
    {
        const std::lock_guard<std::mutex> hold (subscribersLock);
        subscribed.clear();
    }
    statesSent = {};
    delaySent = -1.0;
    state = {};
}

int OscServer::subscribers() const
{
    const auto now = clock();
    const std::lock_guard<std::mutex> hold (subscribersLock);
    return (int) std::count_if (subscribed.begin(), subscribed.end(),
                                [now] (const Subscriber& s) { return now - s.renewed < subscriptionSeconds; });
}

void OscServer::run()
{
    juce::HeapBlock<char> datagram (largestDatagram);
    while (! threadShouldExit())
    {
        // Waking at least every 100 ms lets the loop see the exit flag with no traffic, well
        // within the 2000 ms that stop allows.
        const auto ready = socket->waitUntilReady (true, 100);
        if (ready < 0)
            return;
        if (ready == 0)
            continue;
        juce::String address;
        int port = 0;
        const auto size = socket->read (datagram.getData(), largestDatagram, false, address, port);
        if (size > 0)
            take (datagram.getData(), size, address);
    }
}

void OscServer::take (const char* datagram, int size, const juce::String& from)
{
    for (const auto& message : readOscPacket (datagram, (size_t) size))
    {
        const auto command = readOscCommand (message);
        switch (command.kind)
        {
            case OscCommand::Kind::fire: show.oscFire (command.page, command.pad); break;
            case OscCommand::Kind::stop: show.oscStop (command.page, command.pad); break;
            case OscCommand::Kind::level: show.oscLevel (command.page, command.pad, command.levelDb); break;
            case OscCommand::Kind::page: show.oscPage (command.page); break;
            case OscCommand::Kind::stopAll: show.oscStopAll(); break;
            case OscCommand::Kind::fadeAll: show.oscFadeAll(); break;
            case OscCommand::Kind::measure: show.oscMeasure(); break;
            case OscCommand::Kind::subscribe: subscribe (from, command.port); break;
            case OscCommand::Kind::none: break;
        }
    }
}

void OscServer::subscribe (const juce::String& address, int port)
{
    const auto now = clock();
    const std::lock_guard<std::mutex> hold (subscribersLock);
    dropLapsed (now);
    for (auto& s : subscribed)
        if (s.address == address && s.port == port)
        {
            // A renewal also brings the whole state again: UDP may have lost some of it.
            s.renewed = now;
            s.needsEverything = true;
            return;
        }
    if ((int) subscribed.size() < mostSubscribers)
        subscribed.push_back ({ address, port, true, now });
}

void OscServer::dropLapsed (double now)
{
    subscribed.erase (std::remove_if (subscribed.begin(), subscribed.end(),
                                      [now] (const Subscriber& s) { return now - s.renewed >= subscriptionSeconds; }),
                      subscribed.end());
}

void OscServer::send (const Subscriber& to, const juce::OSCMessage& message)
{
    // UDP: a subscriber that went away costs a datagram nobody reads.
    sender.sendToIPAddress (to.address, to.port, message);
}

void OscServer::timerCallback()
{
    std::vector<Subscriber> to;
    {
        const auto now = clock();
        const std::lock_guard<std::mutex> hold (subscribersLock);
        dropLapsed (now);
        to = subscribed;
        for (auto& s : subscribed)
            s.needsEverything = false;
    }
    if (to.empty())
        return;

    const auto remainingTick = ++ticks % (ticksPerSecond / 10) == 0;
    for (int pad = 0; pad < 16; ++pad)
    {
        const auto padState = show.oscPadState (pad);
        const auto changed = padState != statesSent[(size_t) pad];
        statesSent[(size_t) pad] = padState;
        for (const auto& s : to)
            if (changed || s.needsEverything)
                send (s, juce::OSCMessage (padAddress (pad, "state"), padState));
        if (remainingTick && padState == "playing")
        {
            const juce::OSCMessage left (padAddress (pad, "remaining"), (float) show.oscSecondsLeft (pad));
            for (const auto& s : to)
                send (s, left);
        }
    }
    const auto page = show.oscPageShown();
    const auto pageChanged = page != pageSent;
    pageSent = page;
    for (const auto& s : to)
        if (pageChanged || s.needsEverything)
            send (s, juce::OSCMessage ("/vorrel/page", (juce::int32) (page + 1)));
    // The delay last: a subscriber knows a pass has ended when it hears it.
    const auto delay = show.oscDelayMs();
    const auto delayChanged = std::abs (delay - delaySent) > 1e-6;
    delaySent = delay;
    for (const auto& s : to)
        if (delayChanged || s.needsEverything)
            send (s, juce::OSCMessage ("/vorrel/delay", (float) delay));
}
} // namespace qn
