#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Fixtures.h"
#include "OscTestPackets.h"

// The player's OSC server on real UDP ports, driven by liblo's command-line client (oscsend) and
// monitor (oscdump): a third party that shares none of this code's reading or writing of OSC.
namespace
{
using qn::test::Harness;

bool oscsend (int port, const juce::StringArray& message)
{
    juce::ChildProcess send;
    juce::StringArray command { "oscsend", "127.0.0.1", juce::String (port) };
    command.addArray (message);
    return send.start (command) && send.waitForProcessToFinish (5000) && send.getExitCode() == 0;
}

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

void pumpFor (int milliseconds)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < until)
    {
        qn::test::pumpMessages();
        juce::Thread::sleep (2);
    }
}

struct Rig
{
    Rig()
    {
        for (const auto pad : { 0, 2 })
            harness.load (pad, 48000.0, 48000 * 4, [] (int, int64_t) { return 0.2f; });
        harness.setParameter (qn::ids::keep (0), 1.0f);
        harness.setParameter (qn::ids::keep (2), 1.0f);
        proc.setOscSettings ({ true, port, false });
    }

    Harness harness;
    qn::PadsProcessor& proc = harness.processor;
    int port = qn::test::freeUdpPort();
};

TEST (OscServer, IsOffUntilSwitchedOnAndListensOnLoopbackOnly)
{
    Harness harness;
    EXPECT_FALSE (harness.processor.oscStatus().listening);

    const auto port = qn::test::freeUdpPort();
    harness.processor.setOscSettings ({ true, port, false });
    ASSERT_TRUE (harness.processor.oscStatus().listening);
    EXPECT_EQ (harness.processor.oscStatus().port, port);
    // The kernel's table of UDP sockets: bound to 127.0.0.1 (0100007F), not to every address.
    const auto table = juce::File ("/proc/net/udp").loadFileAsString();
    const auto hexPort = juce::String::toHexString (port).toUpperCase().paddedLeft ('0', 4);
    EXPECT_TRUE (table.contains ("0100007F:" + hexPort));
    EXPECT_FALSE (table.contains ("00000000:" + hexPort));

    // Off again: the port is free at once, for anyone.
    harness.processor.setOscSettings ({ false, port, false });
    EXPECT_FALSE (harness.processor.oscStatus().listening);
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
    harness.processor.setOscSettings ({ true, port, false });
    EXPECT_FALSE (harness.processor.oscStatus().listening);
    EXPECT_TRUE (harness.processor.oscStatus().text.startsWith ("No free port")) << harness.processor.oscStatus().text;

    taken.resize (3);
    harness.processor.setOscSettings ({ true, port, true });
    ASSERT_TRUE (harness.processor.oscStatus().listening);
    EXPECT_EQ (harness.processor.oscStatus().port, port + 3);
    EXPECT_TRUE (harness.processor.oscStatus().text.contains ("(" + juce::String (port) + " is taken)"));
}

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

TEST (OscServer, ASubscriberHearsThePadsStatesAndTheirTimeLeft)
{
    Rig rig;
    const auto monitorPort = qn::test::freeUdpPort();
    juce::ChildProcess monitor;
    ASSERT_TRUE (monitor.start (juce::StringArray { "oscdump", "-L", juce::String (monitorPort) }));
    juce::Thread::sleep (200);
    ASSERT_TRUE (oscsend (rig.port, { "/vorrel/subscribe", "i", juce::String (monitorPort) }));
    ASSERT_TRUE (waitFor ([&] { return rig.proc.oscSubscribers() == 1; }));

    rig.proc.triggerPad (2);
    rig.harness.run (64);
    // Several of the server's ticks (20 a second).
    pumpFor (400);
    monitor.kill();
    const auto heard = monitor.readAllProcessOutput();
    for (const auto* line : { "/vorrel/pad/1/state s \"loaded\"", "/vorrel/pad/2/state s \"empty\"",
                              "/vorrel/pad/3/state s \"playing\"", "/vorrel/pad/3/remaining f 3.9", "/vorrel/delay f 0.0" })
        EXPECT_TRUE (heard.contains (line)) << line << " not in:\n" << heard;
}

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
    EXPECT_EQ (rig.proc.oscSubscribers(), 0);
    for (int pad = 1; pad < 16; ++pad)
        EXPECT_EQ (rig.proc.voices().pendingTriggers (pad), 0) << pad;
}

TEST (OscServer, TheSessionKeepsTheSettingsAndRefusesHostileOnes)
{
    Harness harness;
    const auto port = qn::test::freeUdpPort();
    harness.processor.setOscSettings ({ true, port, false });
    juce::MemoryBlock saved;
    harness.processor.getStateInformation (saved);
    harness.processor.setOscSettings ({ false, port, false });

    qn::PadsProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (restored.oscSettings() == (qn::PadsProcessor::OscSettings { true, port, false }));
    EXPECT_TRUE (restored.oscStatus().listening);

    struct Case
    {
        const char* osc;
        const char* port;
        const char* network;
        qn::PadsProcessor::OscSettings expected;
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
        EXPECT_TRUE (p.oscSettings() == c.expected) << c.osc << " " << c.port << " " << c.network;
        p.setOscSettings ({});
    }
}
} // namespace
