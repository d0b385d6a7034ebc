// A datagram as anyone on the network may send it, handled as the OSC server's thread does.
// Whatever it holds, the player is asked only for pads 1 to 16 and finite levels, and keeps no
// more than eight subscribers.
#include <cmath>
#include <cstdlib>

#include "engine/control/OscServer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
void checkPad (int page, int pad)
{
    if (pad < 0 || pad >= 16 || page < -1 || page >= 8)
        std::abort();
}

struct Show : qn::OscShow
{
    void oscFire (int page, int pad) override { checkPad (page, pad); }
    void oscStop (int page, int pad) override { checkPad (page, pad); }
    void oscLevel (int page, int pad, float db) override
    {
        checkPad (page, pad);
        if (! std::isfinite (db))
            std::abort();
    }
    void oscStopAll() override {}
    void oscFadeAll() override {}
    void oscMeasure() override {}
    void oscPage (int page) override
    {
        if (page < 0 || page >= 8)
            std::abort();
    }
    juce::String oscPadState (int) override { return "empty"; }
    double oscSecondsLeft (int) override { return 0.0; }
    double oscDelayMs() override { return 0.0; }
    int oscPageShown() override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Show show;
    static qn::OscServer server (show);
    server.take (reinterpret_cast<const char*> (data), (int) size, "127.0.0." + juce::String (size % 256));
    if (server.subscribers() > qn::OscServer::mostSubscribers)
        std::abort();
    return 0;
}
