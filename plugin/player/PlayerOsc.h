#pragma once

#include "engine/control/OscServer.h"

namespace qn
{
class PadsProcessor;

// The player's OSC server, its settings (saved with the session: off by default, port 9000,
// on 127.0.0.1 only unless opened to the network) and the player as the server sees it: each
// message becomes the command a click or a knob makes, and the states are the ones the window
// reads. Message thread: settings, setSettings, status, subscribers; the server's thread: the
// rest.
class PlayerOsc : private OscShow
{
public:
    struct Settings
    {
        bool on = false;
        int port = OscServer::defaultPort;
        bool fromNetwork = false;

        bool operator== (const Settings& o) const { return on == o.on && port == o.port && fromNetwork == o.fromNetwork; }
    };

    explicit PlayerOsc (PadsProcessor& p) : proc (p) {}
    ~PlayerOsc() override { server.stop(); }

    Settings settings() const { return chosen; }
    // Starts, restarts or stops the server at once, as the settings say.
    void setSettings (const Settings& next);
    const OscServer::Status& status() const { return server.status(); }
    int subscribers() const { return server.subscribers(); }
    void stop() { server.stop(); }

private:
    void oscFire (int page, int pad) override;
    void oscStop (int page, int pad) override;
    void oscLevel (int page, int pad, float db) override;
    void oscStopAll() override;
    void oscFadeAll() override;
    void oscMeasure() override;
    void oscPage (int page) override;

    juce::String oscPadState (int pad) override;
    double oscSecondsLeft (int pad) override;
    double oscDelayMs() override;
    int oscPageShown() override;

    // The pad at `place` of `page`, or of the page shown for -1.
    int padAt (int page, int place) const;

    PadsProcessor& proc;
    Settings chosen;
    OscServer server { *this };
};
} // namespace qn
