// The app's JACK connections kept by name and made again when both ends exist: each look given
// what is connected and which other ports exist, and the server's word of what ended and who
// left, as the device hears them, on a clock of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "plugin/standalone/KeptConnections.h"

namespace
{
using Connection = qn::KeptConnections::Connection;

// The other clients' ports there are now, what the app's ports are connected to, and the time.
struct Graph
{
    std::set<juce::String> others { "system:playback_1", "rec:in_1", "lights:input" };
    std::vector<Connection> connected;
    double nowMs = 0.0;

    // A look a quarter of a second after the last, as the device's.
    std::vector<Connection> look (qn::KeptConnections& kept)
    {
        nowMs += 250.0;
        auto made = kept.look (connected, [this] (const juce::String& other) { return others.count (other) > 0; }, nowMs);
        for (const auto& c : made)
            connected.push_back (c);
        return made;
    }
    void lookFor (qn::KeptConnections& kept, double ms)
    {
        for (const auto until = nowMs + ms; nowMs < until;)
            look (kept);
    }
    // A client quits: the server ends its connections, then says it left.
    void removeClient (qn::KeptConnections& kept, const juce::String& client)
    {
        for (auto it = others.begin(); it != others.end();)
            it = it->startsWith (client + ":") ? others.erase (it) : std::next (it);
        disconnect (kept, [&] (const Connection& c) { return c.other.startsWith (client + ":"); });
        kept.clientLeft (client, nowMs + 2.0);
    }
    void disconnect (qn::KeptConnections& kept, const std::function<bool (const Connection&)>& which)
    {
        for (const auto& c : connected)
            if (which (c))
                kept.ended (c, nowMs + 1.0);
        connected.erase (std::remove_if (connected.begin(), connected.end(), which), connected.end());
    }
};

const Connection toLights { "MIDI out", "lights:input" };
const Connection toRecorder { "Speaker L", "rec:in_1" };

TEST (KeptConnections, AConnectionComesBackWithItsClientAndGoesWhenUndoneByHand)
{
    qn::KeptConnections kept;
    Graph graph;
    graph.connected = { toLights, toRecorder };
    EXPECT_TRUE (graph.look (kept).empty());

    // The lights' client quits and comes back: connected again.
    graph.removeClient (kept, "lights");
    graph.lookFor (kept, 1000.0);
    graph.others.insert ("lights:input");
    EXPECT_EQ (graph.look (kept), std::vector<Connection> { toLights });

    // Undone by hand while both ends exist: forgotten, even when that client quits soon after
    // and comes back.
    graph.disconnect (kept, [] (const Connection& c) { return c == toRecorder; });
    EXPECT_TRUE (graph.look (kept).empty()) << "made again before it was judged";
    graph.lookFor (kept, 1000.0);
    graph.removeClient (kept, "rec");
    graph.lookFor (kept, 1000.0);
    graph.others.insert ("rec:in_1");
    EXPECT_TRUE (graph.look (kept).empty());
    EXPECT_EQ (kept.toText(), "MIDI out\tlights:input");
}

TEST (KeptConnections, AServerThatComesBackGetsEveryConnectionAgain)
{
    qn::KeptConnections kept;
    Graph graph;
    graph.connected = { toLights, toRecorder };
    graph.look (kept);

    // The server dies: the connections go with it, and the app's client with them.
    graph.disconnect (kept, [] (const Connection&) { return true; });
    kept.serverLost();
    // The new server's first look: the other clients are back, nothing is connected yet.
    EXPECT_EQ (graph.look (kept).size(), 2u);
    EXPECT_EQ (kept.toText(), "MIDI out\tlights:input\nSpeaker L\trec:in_1");
}

TEST (KeptConnections, TheSettingsTextGivesTheConnectionsBackAtTheNextStart)
{
    struct Case
    {
        const char* what;
        juce::String text;
        size_t made;
    };
    const Case cases[] = {
        { "two kept", "MIDI out\tlights:input\nSpeaker L\trec:in_1", 2 },
        { "one of them to a client not there yet", "MIDI out\tlights:input\nMain L\tdaw:in_7", 1 },
        { "none kept (all undone by hand)", "", 0 },
        { "lines of another shape", "no tab here\n\tno ours\nours\t\nMain R\tone\ttab too many", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto kept = qn::KeptConnections::fromText (c.text);
        Graph graph;
        EXPECT_EQ (graph.look (kept).size(), c.made);
    }
}
} // namespace
