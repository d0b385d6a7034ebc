#pragma once

#include <juce_osc/juce_osc.h>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qn
{
// What the OSC server asks of the player and reads of it.
class OscShow
{
public:
    virtual ~OscShow() = default;

    // The server's receiving thread: the same requests a click makes, never waiting. A pad is
    // its place (0 to 15) on `page` (0 to 7), or on the page shown for a page of -1.
    virtual void oscFire (int page, int pad) = 0;
    virtual void oscStop (int page, int pad) = 0;
    virtual void oscLevel (int page, int pad, float db) = 0;
    virtual void oscStopAll() = 0;
    virtual void oscFadeAll() = 0;
    virtual void oscMeasure() = 0;
    virtual void oscPage (int page) = 0;

    // The message thread: "empty", "loading", "loaded", "playing" or "missing" of a pad of the
    // page shown; the seconds left of a playing pad; the delay in force, ms; the page shown.
    virtual juce::String oscPadState (int pad) = 0;
    virtual double oscSecondsLeft (int pad) = 0;
    virtual double oscDelayMs() = 0;
    virtual int oscPageShown() = 0;
};

// The player's OSC server: a UDP port on 127.0.0.1 (or every interface when the user opens
// it to the network), a thread that reads its datagrams and turns the messages of
// OscCommands.h into requests, and the feedback to up to eight subscribers:
// /vorrel/pad/N/state (a string) on every change, /vorrel/pad/N/remaining (float seconds)
// ten times a second while the pad plays (both of the page shown), /vorrel/page (int, 1 to 8)
// when the page shown changes, /vorrel/delay (float ms) when the delay changes.
// A subscriber is the address a /vorrel/subscribe came from and the port it named; it hears
// for subscriptionSeconds from its last /vorrel/subscribe, and renews by sending it again.
// While eight live subscribers renew, a ninth is turned away: anyone who can reach the port
// can send a datagram in another's name, and must not push a renewing tablet off the list.
// Malformed datagrams and floods cost the reading thread a look each and nothing else.
// Message thread: everything public.
class OscServer : private juce::Thread,
                  private juce::Timer
{
public:
    static constexpr int defaultPort = 9000;
    static constexpr int mostSubscribers = 8;
    static constexpr int subscriptionSeconds = 60;
    // A taken port is followed by the next ones, up to this many.
    static constexpr int portsTried = 20;

    // Seconds on a clock that never goes back; called on the reading and message threads.
    using Clock = std::function<double()>;

    struct Status
    {
        bool listening = false;
        int port = 0;
        juce::String text;
    };

    // `clock` is the steady clock unless a test gives its own.
    explicit OscServer (OscShow& show, Clock clock = {});
    ~OscServer() override;

    // Listens from `wantedPort` on (or the next free one), stopping first if it listened.
    Status start (int wantedPort, bool fromNetwork);
    void stop();
    const Status& status() const { return state; }
    // Subscribers whose subscription has not lapsed.
    int subscribers() const;

    // The reading thread's handling of one datagram from `sender`; any thread (a fuzzer
    // drives it without a socket).
    void take (const char* datagram, int size, const juce::String& sender);

private:
    struct Subscriber
    {
        juce::String address;
        int port = 0;
        bool needsEverything = true;
        double renewed = 0.0;
    };

    void run() override;
    void timerCallback() override;
    void subscribe (const juce::String& address, int port);
    // With subscribersLock held.
    void dropLapsed (double now);
    void send (const Subscriber& to, const juce::OSCMessage& message);

    OscShow& show;
    const Clock clock;
    Status state;
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::OSCSender sender;

    mutable std::mutex subscribersLock;
    std::vector<Subscriber> subscribed;

    // What the subscribers were last told (message thread).
    std::array<juce::String, 16> statesSent;
    double delaySent = -1.0;
    int pageSent = -1;
    int ticks = 0;
};
} // namespace qn
