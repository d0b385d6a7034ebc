#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "OscTestPackets.h"
#include "engine/control/OscPacket.h"
#include "engine/control/OscServer.h"

// The player's OSC server on real UDP ports, driven by liblo's command-line client (oscsend) and
// monitor (oscdump): a third party that shares none of this code's reading or writing of OSC.
namespace
{
using qn::test::Harness;

#if ! defined(_WIN32) // liblo's programs are Linux ones
bool oscsend (int port, const juce::StringArray& message)
{
    juce::ChildProcess send;
    juce::StringArray command { "oscsend", "127.0.0.1", juce::String (port) };
    command.addArray (message);
    return send.start (command) && send.waitForProcessToFinish (5000) && send.getExitCode() == 0;
}
#endif

// Pumps the message thread until `done` or 5 s.
bool waitFor (const std::function<bool()>& done)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        qn::test::pumpMessages();
        juce::Thread::sleep (2);
    }
    return true;
}

#if ! defined(_WIN32) // used with oscdump only
void pumpFor (int milliseconds)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < until)
    {
        qn::test::pumpMessages();
        juce::Thread::sleep (2);
    }
}
#endif

struct Rig
{
    Rig()
    {
        for (const auto pad : { 0, 2 })
            harness.load (pad, 48000.0, 48000 * 4, [] (int, int64_t) { return 0.2f; });
        harness.setParameter (qn::ids::keep (0), 1.0f);
        harness.setParameter (qn::ids::keep (2), 1.0f);
        proc.osc().setSettings ({ true, port, false });
    }

    Harness harness;
    qn::PadsProcessor& proc = harness.processor;
    int port = qn::test::freeUdpPort();
};

TEST (OscServer, IsOffUntilSwitchedOnAndListensOnLoopbackOnly)
{
    Harness harness;
    EXPECT_FALSE (harness.processor.osc().status().listening);

    const auto port = qn::test::freeUdpPort();
    harness.processor.osc().setSettings ({ true, port, false });
    ASSERT_TRUE (harness.processor.osc().status().listening);
    EXPECT_EQ (harness.processor.osc().status().port, port);
    // The kernel's table of UDP sockets: bound to 127.0.0.1 (0100007F), not to every address.
    const auto table = juce::File ("/proc/net/udp").loadFileAsString();
    const auto hexPort = juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);
    EXPECT_TRUE (table.contains ("0100007F:" + hexPort));
    EXPECT_FALSE (table.contains ("00000000:" + hexPort));

    // Off again: the port is free at once, for anyone.
    harness.processor.osc().setSettings ({ false, port, false });
    EXPECT_FALSE (harness.processor.osc().status().listening);
    juce::DatagramSocket again;
    EXPECT_TRUE (again.bindToPort (port, "127.0.0.1"));
}

TEST (OscServer, ATakenPortMovesToTheNextFreeOneAndNoFreePortSaysSo)
{
    // Taken by sockets that share ports, as the framework's do: the server must not share.
    std::vector<std::unique_ptr<juce::DatagramSocket>> taken;
    auto port = qn::test::freeUdpPort();
    for (int tries = 0; tries < 50 && (int) taken.size() < qn::OscServer::portsTried; ++tries)
    {
        taken.clear();
        port = qn::test::freeUdpPort();
        for (int k = 0; k < qn::OscServer::portsTried; ++k)
        {
            auto socket = std::make_unique<juce::DatagramSocket>();
            if (! socket->bindToPort (port + k, "127.0.0.1"))
                break;
            taken.push_back (std::move (socket));
        }
    }
    ASSERT_EQ ((int) taken.size(), qn::OscServer::portsTried) << "no run of free ports to take";

    Harness harness;
    harness.processor.osc().setSettings ({ true, port, false });
    EXPECT_FALSE (harness.processor.osc().status().listening);
    EXPECT_TRUE (harness.processor.osc().status().text.startsWith ("No free port")) << harness.processor.osc().status().text;

    taken.resize (3);
    harness.processor.osc().setSettings ({ true, port, true });
    ASSERT_TRUE (harness.processor.osc().status().listening);
    EXPECT_EQ (harness.processor.osc().status().port, port + 3);
    EXPECT_TRUE (harness.processor.osc().status().text.contains ("(" + juce::String (port) + " is taken)"));
}

#if ! defined(_WIN32) // oscsend and oscdump, Linux programs
TEST (OscServer, AThirdPartyClientFiresStopsAndSetsLevels)
{
    Rig rig;
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/pad/3/fire" }));
    ASSERT_TRUE (waitFor ([&] { return rig.proc.voices().pendingTriggers (2) > 0; }));
    rig.harness.run (64);
    EXPECT_TRUE (rig.proc.voices().isPlaying (2));

    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/pad/1/stop" }));  // silent: stays silent
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/pad/3/level", "f", "-9.5" }));
    ASSERT_TRUE (waitFor ([&] { return rig.proc.parameters().getRawParameterValue (qn::ids::gain (2))->load() == -9.5f; }));
    rig.harness.run (64);
    EXPECT_FALSE (rig.proc.voices().isPlaying (0));

    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/pad/3/stop" }));
    ASSERT_TRUE (waitFor ([&] { return rig.proc.voices().pendingStops (2) > 0; }));
    rig.harness.setParameter (qn::ids::fade, 10.0f);
    rig.harness.run (4800);
    EXPECT_FALSE (rig.proc.voices().isPlaying (2));

    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/measure" }));
    ASSERT_TRUE (waitFor ([&] { rig.harness.run (64); return rig.proc.measureState() != qn::MeasureState::idle; }));
}
#endif

#if ! defined(_WIN32) // oscsend and oscdump, Linux programs
TEST (OscServer, AThirdPartyClientTurnsPagesAndReachesPadsOfAnyPage)
{
    Rig rig;
    auto& p = rig.proc;
    // /vorrel/pad/N means the page shown; /vorrel/page/P/pad/N the page named.
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/page", "i", "3" }));
    ASSERT_TRUE (waitFor ([&] { return p.show().pages().current() == 2; }));
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/pad/1/fire" }));
    ASSERT_TRUE (waitFor ([&] { return p.voices().pendingTriggers (2 * qn::padsPerPage) > 0; }));
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/page/2/pad/16/level", "f", "-4" }));
    ASSERT_TRUE (waitFor ([&] { return p.show().padControls (qn::padsPerPage + 15).gainDb == -4.0f; }));
    EXPECT_EQ (p.parameters().getRawParameterValue (qn::ids::gain (15))->load(), 0.0f) << "page 1's pad 16 untouched";
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/page/2/pad/16/fire" }));
    ASSERT_TRUE (waitFor ([&] { return p.voices().pendingTriggers (qn::padsPerPage + 15) > 0; }));
    EXPECT_EQ (p.show().pages().current(), 2) << "a pad of another page fires without turning the page";

    const auto monitorPort = qn::test::freeUdpPort();
    juce::ChildProcess monitor;
    ASSERT_TRUE (monitor.start (juce::StringArray { "oscdump", "-L", juce::String (monitorPort) }));
    juce::Thread::sleep (200);
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/subscribe", "i", juce::String (monitorPort) }));
    ASSERT_TRUE (waitFor ([&] { return p.osc().subscribers() == 1; }));
    pumpFor (200);
    p.commands().send (qn::ShowCommand::page (4));
    pumpFor (200);
    monitor.kill();
    const auto heard = monitor.readAllProcessOutput();
    for (const auto* line : { "/vorrel/page i 3", "/vorrel/page i 5" })
        EXPECT_TRUE (heard.contains (line)) << line << " not in:\n" << heard;
}
#endif

#if ! defined(_WIN32) // oscdump, a Linux program
TEST (OscServer, ASubscriberHearsThePadsStatesAndTheirTimeLeft)
{
    Rig rig;
    const auto monitorPort = qn::test::freeUdpPort();
    juce::ChildProcess monitor;
    ASSERT_TRUE (monitor.start (juce::StringArray { "oscdump", "-L", juce::String (monitorPort) }));
    juce::Thread::sleep (200);
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/subscribe", "i", juce::String (monitorPort) }));
    ASSERT_TRUE (waitFor ([&] { return rig.proc.osc().subscribers() == 1; }));

    rig.proc.commands().send (qn::ShowCommand::fire (2));
    rig.harness.run (64);
    // Several of the server's ticks (20 a second).
    pumpFor (400);
    monitor.kill();
    const auto heard = monitor.readAllProcessOutput();
    for (const auto* line : { "/vorrel/pad/1/state s \"loaded\"", "/vorrel/pad/2/state s \"empty\"",
                              "/vorrel/pad/3/state s \"playing\"", "/vorrel/pad/3/remaining f 3.9", "/vorrel/delay f 0.0" })
        EXPECT_TRUE (heard.contains (line)) << line << " not in:\n" << heard;
}
#endif

TEST (OscServer, MalformedDatagramsAreIgnoredAndTheServerAnswersOn)
{
    Rig rig;
    juce::DatagramSocket client;
    using qn::test::OscBytes;
    const OscBytes garbage[] = {
        OscBytes().raw ({ 0xff, 0xfe, 0xfd }),
        OscBytes().text ("/vorrel/pad/99/fire").text (","),
        OscBytes().text ("/vorrel/pad/1/level").text (",s").text ("loud"),
        OscBytes().text ("#bundle").int32 (0).int32 (1).int32 (0x7ffffff0),
        OscBytes().text ("/vorrel/subscribe").text (",s").text ("9000"),
    };
    for (int round = 0; round < 200; ++round)
        for (const auto& g : garbage)
            client.write ("127.0.0.1", rig.port, g.bytes.data(), (int) g.bytes.size());
    // A burst overflows the socket's buffer, and UDP drops what does not fit: the server must
    // answer a fire sent after it, though perhaps not the first one.
    const auto fire = qn::test::oscMessage ("/vorrel/pad/1/fire");
    ASSERT_TRUE (waitFor ([&]
    {
        client.write ("127.0.0.1", rig.port, fire.bytes.data(), (int) fire.bytes.size());
        juce::Thread::sleep (20);
        return rig.proc.voices().pendingTriggers (0) > 0;
    }));
    EXPECT_EQ (rig.proc.osc().subscribers(), 0);
    for (int pad = 1; pad < 16; ++pad)
        EXPECT_EQ (rig.proc.voices().pendingTriggers (pad), 0) << pad;
}

TEST (OscServer, TheSessionKeepsTheSettingsAndRefusesHostileOnes)
{
    Harness harness;
    const auto port = qn::test::freeUdpPort();
    harness.processor.osc().setSettings ({ true, port, false });
    juce::MemoryBlock saved;
    harness.processor.getStateInformation (saved);
    harness.processor.osc().setSettings ({ false, port, false });

    qn::PadsProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (restored.osc().settings() == (qn::PlayerOsc::Settings { true, port, false }));
    EXPECT_TRUE (restored.osc().status().listening);

    struct Case
    {
        const char* osc;
        const char* port;
        const char* network;
        qn::PlayerOsc::Settings expected;
    };
    const Case cases[] = {
        { "yes", "9000", "1", { false, 9000, true } },
        { "1", "-5", "0", { true, 9000, false } },
        { "1", "99999", "true", { true, 65535, false } },
        { "0", "12ab", "", { false, 9000, false } },
    };
    for (const auto& c : cases)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        xml->setAttribute ("osc", c.osc);
        xml->setAttribute ("oscport", c.port);
        xml->setAttribute ("oscnet", c.network);
        juce::MemoryBlock hostile;
        juce::AudioProcessor::copyXmlToBinary (*xml, hostile);
        qn::PadsProcessor p;
        p.setStateInformation (hostile.getData(), (int) hostile.getSize());
        EXPECT_TRUE (p.osc().settings() == c.expected) << c.osc << " " << c.port << " " << c.network;
        p.osc().setSettings ({});
    }
}

// A player that counts the fires it is asked for and shows every pad in one state, which the
// test sets (message thread).
struct CountingShow : qn::OscShow
{
    void oscFire (int, int) override { fires.fetch_add (1); }
    void oscStop (int, int) override {}
    void oscLevel (int, int, float) override {}
    void oscStopAll() override {}
    void oscFadeAll() override {}
    void oscMeasure() override {}
    void oscPage (int) override {}
    juce::String oscPadState (int) override { return padState; }
    double oscSecondsLeft (int) override { return 0.0; }
    double oscDelayMs() override { return delayMs; }
    int oscPageShown() override { return 0; }

    std::atomic<int> fires { 0 };
    juce::String padState = "empty";
    double delayMs = 0.0;
};

// A /vorrel/subscribe handed to the server as if it had come from `from`.
void subscribe (qn::OscServer& server, const juce::String& from, int port)
{
    const auto message = qn::test::OscBytes().text ("/vorrel/subscribe").text (",i").int32 ((uint32_t) port);
    server.take (reinterpret_cast<const char*> (message.bytes.data()), (int) message.bytes.size(), from);
}

// A subscriber's socket on 127.0.0.1, and the feedback it hears.
struct Listener
{
    Listener() { socket.bindToPort (0, "127.0.0.1"); }
    int port() const { return socket.getBoundPort(); }

    // What arrives up to and with the first message to `address`, the message thread (which
    // sends the feedback) pumped meanwhile; empty when it does not come within 10 s.
    std::vector<qn::OscIncoming> until (const std::string& address)
    {
        std::vector<qn::OscIncoming> heard;
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
        while (juce::Time::getMillisecondCounter() < giveUp)
        {
            qn::test::pumpMessages();
            take();
            while (! waiting.empty())
            {
                heard.push_back (waiting.front());
                waiting.pop_front();
                if (heard.back().address == address)
                    return heard;
            }
            juce::Thread::sleep (2);
        }
        return {};
    }

    // What has arrived by now, without waiting.
    std::vector<qn::OscIncoming> drain()
    {
        take();
        std::vector<qn::OscIncoming> heard (waiting.begin(), waiting.end());
        waiting.clear();
        return heard;
    }

    static bool contains (const std::vector<qn::OscIncoming>& heard, const std::string& address, const std::string& text)
    {
        for (const auto& m : heard)
            if (m.address == address && ! m.arguments.empty() && std::holds_alternative<std::string> (m.arguments[0])
                && std::get<std::string> (m.arguments[0]) == text)
                return true;
        return false;
    }

private:
    void take()
    {
        char datagram[4096];
        while (socket.waitUntilReady (true, 0) > 0)
        {
            const auto size = socket.read (datagram, (int) sizeof datagram, false);
            if (size <= 0)
                break;
            for (auto& m : qn::readOscPacket (datagram, (size_t) size))
                waiting.push_back (std::move (m));
        }
    }

    juce::DatagramSocket socket;
    std::deque<qn::OscIncoming> waiting;
};

TEST (OscServer, SubscriptionsLapseUnlessRenewedAndAFullListTurnsANewcomerAway)
{
    CountingShow show;
    std::atomic<double> now { 0.0 };
    qn::OscServer server (show, [&now] { return now.load(); });
    const auto tablet = [] (int n) { return "10.0.0." + juce::String (n); };
    constexpr auto lapse = (double) qn::OscServer::subscriptionSeconds;

    for (int n = 1; n <= qn::OscServer::mostSubscribers; ++n)
        subscribe (server, tablet (n), 9001);
    EXPECT_EQ (server.subscribers(), qn::OscServer::mostSubscribers);
    subscribe (server, tablet (1), 9001);
    EXPECT_EQ (server.subscribers(), qn::OscServer::mostSubscribers) << "a renewal is no second subscriber";

    // The show's tablet renews; a ninth, perhaps a datagram sent in another's name, comes.
    now = lapse / 2;
    subscribe (server, tablet (1), 9001);
    subscribe (server, "10.0.0.99", 9001);
    EXPECT_EQ (server.subscribers(), qn::OscServer::mostSubscribers);

    now = lapse - 0.5;
    EXPECT_EQ (server.subscribers(), qn::OscServer::mostSubscribers) << "nothing lapsed yet";
    now = lapse;
    EXPECT_EQ (server.subscribers(), 1) << "the seven that did not renew lapsed; the ninth was never taken, nor pushed the tablet out";
    subscribe (server, "10.0.0.99", 9001);
    EXPECT_EQ (server.subscribers(), 2) << "a newcomer is taken once there is room";

    now = lapse * 1.5 - 0.5;
    EXPECT_EQ (server.subscribers(), 2);
    now = lapse * 1.5;
    EXPECT_EQ (server.subscribers(), 1) << "the tablet lapses in its turn when it stops renewing";
}

TEST (OscServer, ALapsedSubscriberHearsNothingMoreWhileARenewedOneHearsOn)
{
    CountingShow show;
    std::atomic<double> now { 0.0 };
    qn::OscServer server (show, [&now] { return now.load(); });
    ASSERT_TRUE (server.start (qn::test::freeUdpPort(), false).listening);
    Listener renewing, lapsing;
    subscribe (server, "127.0.0.1", renewing.port());
    subscribe (server, "127.0.0.1", lapsing.port());
    // Each is sent the whole state at once, the delay last.
    ASSERT_FALSE (renewing.until ("/vorrel/delay").empty());
    ASSERT_FALSE (lapsing.until ("/vorrel/delay").empty());

    now = qn::OscServer::subscriptionSeconds - 1.0;
    subscribe (server, "127.0.0.1", renewing.port());
    const auto again = renewing.until ("/vorrel/delay");
    EXPECT_TRUE (Listener::contains (again, "/vorrel/pad/16/state", "empty")) << "a renewal brings the whole state again";

    // One tick sends a change to every subscriber: each pad's state, then the delay.
    now = qn::OscServer::subscriptionSeconds;
    show.padState = "playing";
    show.delayMs = 12.0;
    const auto heard = renewing.until ("/vorrel/delay");
    EXPECT_TRUE (Listener::contains (heard, "/vorrel/pad/1/state", "playing"));
    EXPECT_TRUE (lapsing.drain().empty()) << "the lapsed subscriber was sent nothing";
    EXPECT_EQ (server.subscribers(), 1);
}

TEST (OscServer, ADatagramOfMoreThan64MessagesIsIgnoredWhole)
{
    using qn::test::OscBytes;
    struct Case
    {
        const char* what;
        int messages;
        int withoutTypeTags; // the last ones
        int fires;
    };
    const Case cases[] = {
        { "64 messages", 64, 0, 64 },
        { "64 messages without type tags", 64, 64, 64 },
        { "65 messages", 65, 0, 0 },
        { "65 messages without type tags", 65, 65, 0 },
        { "65 messages, the last without type tags", 65, 1, 0 },
    };
    for (const auto& c : cases)
    {
        CountingShow show;
        qn::OscServer server (show);
        std::vector<OscBytes> elements;
        for (int i = 0; i < c.messages; ++i)
            elements.push_back (i < c.messages - c.withoutTypeTags ? qn::test::oscMessage ("/vorrel/pad/1/fire")
                                                                   : OscBytes().text ("/vorrel/pad/1/fire"));
        const auto packet = OscBytes::bundle (elements);
        server.take (reinterpret_cast<const char*> (packet.bytes.data()), (int) packet.bytes.size(), "10.0.0.1");
        EXPECT_EQ (show.fires.load(), c.fires) << c.what;
    }
}
} // namespace
