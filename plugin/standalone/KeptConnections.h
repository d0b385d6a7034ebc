#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace qn
{
// The connections the app keeps between its JACK ports and other clients' (a recorder, a DAW,
// a lit controller), by name, and makes again whenever both ends exist: after the other
// client comes back, after the server comes back, and at the app's next start (they are kept
// with its settings). Every connection seen is kept, whoever made it. One that ends is
// forgotten when it was undone by hand: its end is told by the server, and it counts as undone
// unless the other client leaves within a moment of it (a client that quits takes its
// connections with it first). Message thread.
class KeptConnections
{
public:
    struct Connection
    {
        // The app's port by its own name ("Speaker L", "MIDI out"), the other by its full name.
        juce::String ours, other;
        bool operator== (const Connection& o) const { return ours == o.ours && other == o.other; }
    };

    static constexpr double settleMs = 500.0;

    // As kept in the settings: a line "<ours>\t<other>" for each; lines of another shape are
    // left out.
    static KeptConnections fromText (const juce::String& text);
    juce::String toText() const;

    // One look at the ports, at `nowMs`: what is connected now, and whether another client's
    // port exists. Returns the kept connections to make now.
    std::vector<Connection> look (const std::vector<Connection>& connectedNow,
                                  const std::function<bool (const juce::String& other)>& exists, double nowMs);
    // The server said that a connection of the app's ended, or that a client left.
    void ended (const Connection& connection, double atMs);
    void clientLeft (const juce::String& client, double atMs);
    // The app's client left its server: what ended meanwhile was not undone by hand.
    void serverLost();

private:
    void settle (double nowMs);
    bool endsPending (const Connection& c) const;

    struct Ending
    {
        Connection connection;
        double atMs;
    };
    struct Leaving
    {
        juce::String client;
        double atMs;
    };
    std::vector<Connection> kept;
    std::vector<Ending> endings;
    std::vector<Leaving> leavings;
};
} // namespace qn
