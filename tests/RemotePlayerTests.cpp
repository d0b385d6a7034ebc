#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Fixtures.h"
#include "HttpProbe.h"
#include "StrictJson.h"

// The player's remote page end to end on real sockets: what a tap does to the processor, what
// the page is told, and what the session keeps.
namespace
{
using qn::test::askOnce;
using qn::test::bodyOf;
using qn::test::Harness;
using qn::test::statusOf;

// The token, from the address the window shows.
std::string base (const qn::PlayerRemote& remote)
{
    const auto address = remote.address();
    return address.fromFirstOccurrenceOf (":" + juce::String (remote.status().port), false, false).toStdString();
}

std::string post (int port, const std::string& target)
{
    return askOnce (port, "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
}

// What the page is told, once the message thread has had the time to look (every 30 ms).
juce::var stateOf (const qn::PlayerRemote& remote)
{
    // 100 ms leaves room for three looks at 30 ms each, so a single late one does not make the
    // answer stale.
    const auto until = juce::Time::getMillisecondCounter() + 100;
    while (juce::Time::getMillisecondCounter() < until)
    {
        // The test runs on the message thread itself, so sleeping alone would never let the
        // pending messages run.
        qn::test::pumpMessages();
        juce::Thread::sleep (5);
    }
    return juce::JSON::parse (juce::String (bodyOf (askOnce (remote.status().port, "GET " + base (remote) + "state HTTP/1.1\r\n\r\n"))));
}

TEST (RemotePlayer, OffByDefaultAndATapPlaysThePadAtTheNextBlock)
{
    Harness h;
    auto& remote = h.processor.remote();
    EXPECT_FALSE (remote.settings().on);
    EXPECT_FALSE (remote.status().listening);
    EXPECT_EQ (remote.address(), "");

    h.load (2, 48000.0, 48000, [] (int, int64_t) { return 0.25f; });
    remote.setSettings ({ true, qn::RemoteServer::defaultPort, false });
    ASSERT_TRUE (remote.status().listening) << remote.status().text;
    EXPECT_TRUE (remote.address().startsWith ("http://127.0.0.1:"));
    const auto port = remote.status().port;

    // The page counts pads from 1 and the processor from 0: "fire/3" is index 2, the pad loaded
    // above.
    EXPECT_EQ (statusOf (post (port, base (remote) + "fire/3")), 204);
    EXPECT_EQ (h.processor.voices().pendingTriggers (2), 1) << "a tap is the request a click makes";
    h.run (64);
    EXPECT_TRUE (h.processor.voices().isPlaying (2));
    EXPECT_NEAR (h.speakerLeft.back(), 0.25f, 0.01f) << "it sounds in the very next block";

    EXPECT_EQ (statusOf (post (port, base (remote) + "stop-all")), 204);
    // STOP ALL takes the pads down over the Fade Out time (300 ms).
    h.run (24000);
    // 24000 samples at 48 kHz are 500 ms, which leaves 200 ms to spare after the fade.
    EXPECT_FALSE (h.processor.voices().isPlaying (2));

    EXPECT_EQ (statusOf (post (port, "/00000000000000000000000000000000/fire/3")), 403);
    h.run (64);
    EXPECT_FALSE (h.processor.voices().isPlaying (2)) << "a wrong token fires nothing";

    remote.setSettings ({});
    EXPECT_FALSE (remote.status().listening);
    EXPECT_FALSE (qn::test::HttpProbe (port).connected()) << "off: nothing listens";
}

TEST (RemotePlayer, ThePageIsToldEachPadsStateAsTheWindowShowsIt)
{
    Harness h;
    auto& remote = h.processor.remote();
    h.load (0, 48000.0, 48000 * 10, [] (int, int64_t) { return 0.1f; });
    h.load (1, 48000.0, 48000 * 2, [] (int, int64_t) { return 0.1f; });
    h.processor.show().markPadMissing (5, "/nowhere/gone.wav");
    remote.setSettings ({ true, qn::RemoteServer::defaultPort, false });
    ASSERT_TRUE (remote.status().listening);

    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (48000 * 2);
    const auto state = stateOf (remote);
    const auto* pads = state["pads"].getArray();
    ASSERT_NE (pads, nullptr);
    ASSERT_EQ (pads->size(), 16);
    struct Case
    {
        int pad;
        const char* state;
        double length;
    };
    for (const auto& c : { Case { 0, "playing", 10.0 }, Case { 1, "loaded", 2.0 }, Case { 2, "empty", 0.0 }, Case { 5, "missing", 0.0 } })
    {
        const auto& pad = (*pads)[c.pad];
        EXPECT_EQ (pad["state"].toString(), c.state) << "pad " << c.pad + 1;
        EXPECT_NEAR ((double) pad["length"], c.length, 0.05) << "pad " << c.pad + 1;
    }
    EXPECT_EQ ((*pads)[5]["name"].toString(), "gone");
    EXPECT_NEAR ((double) (*pads)[0]["progress"], 0.2, 0.01);
    EXPECT_NEAR ((double) (*pads)[0]["remaining"], 8.0, 0.11);
    EXPECT_EQ ((double) (*pads)[1]["remaining"], 0.0);
    EXPECT_TRUE ((bool) state["trigger"]) << "a sounding pad holds the trigger";
    EXPECT_EQ (state["name"].toString(), "QN Vorrel");
}

TEST (RemotePlayer, ThePageReadsTheSameWholeSecondsAsTheWindow)
{
    // The page rounds what it is sent up to whole seconds, as the window rounds a pad's length.
    Harness h;
    auto& remote = h.processor.remote();
    const int64_t lengths[] = { 48000 * 5 + 480, 48000 * 5, 48000 - 48, 48000 * 61 + 1 };
    for (size_t k = 0; k < std::size (lengths); ++k)
        h.load ((int) k, 48000.0, lengths[k], [] (int, int64_t) { return 0.1f; });
    remote.setSettings ({ true, qn::RemoteServer::defaultPort, false });
    ASSERT_TRUE (remote.status().listening);
    const auto state = stateOf (remote);
    for (size_t k = 0; k < std::size (lengths); ++k)
    {
        const auto seconds = (double) lengths[k] / 48000.0;
        const auto sent = (double) (*state["pads"].getArray())[(int) k]["length"];
        EXPECT_EQ (std::ceil (sent), std::ceil (seconds)) << seconds << " s was sent as " << sent;
    }
}

TEST (RemotePlayer, TheSessionKeepsTheSwitchesButNeverTheToken)
{
    juce::MemoryBlock saved;
    std::string firstToken;
    {
        Harness h;
        h.processor.remote().setSettings ({ true, 18765, true });
        firstToken = base (h.processor.remote());
        h.processor.getStateInformation (saved);
        // The blob's bytes, not a text: its header is binary.
        const std::string bytes (static_cast<const char*> (saved.getData()), saved.getSize());
        EXPECT_EQ (bytes.find (firstToken.substr (1, 32)), std::string::npos) << "the token is not stored";
    }
    Harness restored;
    restored.processor.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto settings = restored.processor.remote().settings();
    EXPECT_TRUE (settings.on);
    EXPECT_TRUE (settings.fromNetwork);
    EXPECT_EQ (settings.port, 18765);
    EXPECT_TRUE (restored.processor.remote().status().listening);
    EXPECT_NE (base (restored.processor.remote()), firstToken) << "each instance makes its own";
    restored.processor.remote().setSettings ({});

    // What a hand-edited or hostile session may hold: only "1" turns anything on, and only a
    // plain port number is taken.
    struct Case
    {
        const char* on;
        const char* port;
        const char* network;
        qn::PlayerRemote::Settings expected;
    };
    const Case cases[] = {
        { "1", "9001", "0", { true, 9001, false } },
        { "yes", "9001", "1", { false, 9001, true } },
        { "0", "99999", "true", { false, 65535, false } },
        { "1", "-5", "0", { true, qn::RemoteServer::defaultPort, false } },
        { "", "80 80", "", { false, qn::RemoteServer::defaultPort, false } },
        { "1", "000000000009", "0", { true, qn::RemoteServer::defaultPort, false } },
    };
    for (const auto& c : cases)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        xml->setAttribute ("remote", c.on);
        xml->setAttribute ("remoteport", c.port);
        xml->setAttribute ("remotenet", c.network);
        juce::MemoryBlock hostile;
        juce::AudioProcessor::copyXmlToBinary (*xml, hostile);
        qn::PadsProcessor p;
        p.setStateInformation (hostile.getData(), (int) hostile.getSize());
        EXPECT_TRUE (p.remote().settings() == c.expected) << c.on << " " << c.port << " " << c.network;
        p.remote().setSettings ({});
    }
}

TEST (RemotePlayer, AFileNameWithControlCharactersReachesThePageReadable)
{
    Harness h;
    auto& remote = h.processor.remote();
    juce::String name;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        name += juce::String::charToString (c);
    h.processor.show().markPadMissing (4, "/nowhere/" + name + ".wav");
    remote.setSettings ({ true, qn::RemoteServer::defaultPort, false });
    ASSERT_TRUE (remote.status().listening);

    // As the page hears it: one "data:" line, which a raw line break would cut short.
    qn::test::HttpProbe page (remote.status().port);
    ASSERT_TRUE (page.send ("GET " + base (remote) + "events HTTP/1.1\r\nHost: x\r\n\r\n"));
    const auto heard = page.read (5000, "}\n\n");
    const auto start = heard.find ("data: ");
    ASSERT_NE (start, std::string::npos) << heard;
    const auto json = heard.substr (start + 6, heard.find ("\n\n", start) - start - 6);
    EXPECT_EQ (qn::test::strictJsonFault (json), "") << json;
    const auto state = juce::JSON::parse (juce::String (json));
    ASSERT_NE (state["pads"].getArray(), nullptr) << json;
    EXPECT_EQ (state["pads"][4]["name"].toString(), name);
    EXPECT_EQ (state["pads"][4]["state"].toString(), "missing");
    remote.setSettings ({});
}
} // namespace
