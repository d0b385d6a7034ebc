#pragma once

#include <juce_events/juce_events.h>

#include <optional>

#include "engine/remote/RemoteServer.h"

namespace qn
{
class PadsProcessor;

// The player's remote page: its settings (saved with the session), its token (this instance's
// own, never stored), its server, and the state the pages show. Taps become the same requests
// a click makes; the state is read from the same view the window reads, on the message thread,
// every 30 ms while the server listens, and published only when it changed. Message thread:
// everything public.
class PlayerRemote : private RemoteShow,
                     private juce::Timer
{
public:
    // Off by default, port 8765, on 127.0.0.1 only unless opened to the network.
    struct Settings
    {
        bool on = false;
        int port = RemoteServer::defaultPort;
        bool fromNetwork = false;

        bool operator== (const Settings& o) const { return on == o.on && port == o.port && fromNetwork == o.fromNetwork; }
    };

    explicit PlayerRemote (PadsProcessor& p);
    ~PlayerRemote() override;

    Settings settings() const { return chosen; }
    // Starts, restarts or stops the server as the settings say.
    void setSettings (const Settings& next);
    const RemoteServer::Status& status() const { return server.status(); }
    // The page's address with the token, as a phone is to open it ("" while not listening):
    // this machine's address on the network when opened to it, 127.0.0.1 otherwise.
    juce::String address() const;
    // A new token: links given out before stop working, pages open now are closed.
    void newToken();
    int clients() const { return server.clients(); }

    // The state the pages are sent (JSON), as it is now.
    juce::String stateJson() const;

private:
    void remoteFire (int page, int pad) override;
    void remotePage (int page) override;
    void remoteStopAll() override;
    void remoteFadeAll() override;
    void timerCallback() override;

    PadsProcessor& proc;
    Settings chosen;
    std::optional<RemoteToken> token;
    RemoteServer server;
};
} // namespace qn
