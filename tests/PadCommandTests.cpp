#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Fixtures.h"
#include "HttpProbe.h"
#include "OscTestPackets.h"

// Every way in to a pad (a click, a MIDI note, OSC from a controller, a tap on the phone's
// page, STOP ALL and FADE ALL) speaks one vocabulary, carried out in the order it was said:
// whatever comes during a fade, the pad never starts again from the top.
namespace
{
using qn::test::Harness;
using qn::test::OscBytes;

enum class Act { click, note, oscFire, oscRelease, oscStop, remoteTap, stopAll, fadeAll, block };

struct Inputs
{
    Inputs()
    {
        h.load (0, 48000.0, 48000 * 10, [] (int, int64_t) { return 0.5f; });
        h.setParameter (qn::ids::fadeAllTime, 0.5f);
        osc = qn::test::freeUdpPort();
        h.processor.osc().setSettings ({ true, osc, false });
        h.processor.remote().setSettings ({ true, qn::RemoteServer::defaultPort, false });
        const auto address = h.processor.remote().address();
        remoteBase = address.fromFirstOccurrenceOf (":" + juce::String (h.processor.remote().status().port), false, false)
                         .toStdString();
    }

    ~Inputs() { h.processor.remote().setSettings ({}); }

    // Sends the message with a stop of the empty pad 16 behind it in one bundle: once that stop
    // is waiting, the server has taken the message before it.
    bool sendOsc (const OscBytes& message)
    {
        const auto bundle = OscBytes::bundle ({ message, qn::test::oscMessage ("/vorrel/pad/16/stop") });
        juce::DatagramSocket socket;
        if (socket.write ("127.0.0.1", osc, bundle.bytes.data(), (int) bundle.bytes.size()) != (int) bundle.bytes.size())
            return false;
        const auto giveUp = juce::Time::getMillisecondCounter() + 30'000;
        while (h.processor.voices().pendingStops (15) == 0)
        {
            if (juce::Time::getMillisecondCounter() > giveUp)
                return false;
            juce::Thread::sleep (1);
        }
        return true;
    }

    bool tap()
    {
        const auto response = qn::test::askOnce (h.processor.remote().status().port,
                                                 "POST " + remoteBase + "fire/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
                                                 30'000);
        return qn::test::statusOf (response) == 204;
    }

    void act (Act a)
    {
        switch (a)
        {
            case Act::click: h.processor.commands().send (qn::ShowCommand::fire (0)); break;
            case Act::note:
            {
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
                runBlock (midi);
                break;
            }
            case Act::oscFire: ASSERT_TRUE (sendOsc (OscBytes().text ("/vorrel/pad/1/fire").text (",i").int32 (1))); break;
            case Act::oscRelease: ASSERT_TRUE (sendOsc (OscBytes().text ("/vorrel/pad/1/fire").text (",i").int32 (0))); break;
            case Act::oscStop: ASSERT_TRUE (sendOsc (qn::test::oscMessage ("/vorrel/pad/1/stop"))); break;
            case Act::remoteTap: ASSERT_TRUE (tap()); break;
            case Act::stopAll: h.processor.commands().send (qn::ShowCommand::stopAll()); break;
            case Act::fadeAll: h.processor.commands().send (qn::ShowCommand::fadeAll()); break;
            case Act::block: block(); break;
        }
    }

    void block()
    {
        juce::MidiBuffer none;
        runBlock (none);
    }

    // One block, checking that a pad that was sounding never went back to its start.
    void runBlock (juce::MidiBuffer& midi)
    {
        const auto& voice = h.processor.voices().voice (0);
        const auto wasPlaying = voice.playing;
        const auto before = voice.pos;
        const auto levelBefore = voice.level;
        const auto wasFading = voice.fading;
        h.runBlock (midi);
        if (wasPlaying && voice.playing)
        {
            EXPECT_GT (voice.pos, before) << "the pad started again from the top";
            if (wasFading)
            {
                EXPECT_TRUE (voice.fading) << "a fading pad came back";
                EXPECT_LT (voice.level, levelBefore) << "a fading pad came back";
            }
        }
    }

    Harness h;
    int osc = 0;
    std::string remoteBase;
};

TEST (PadCommands, NothingSaidDuringAFadeStartsThePadAgain)
{
    struct Case
    {
        const char* what;
        bool soundingFirst;
        std::vector<Act> acts;
        bool soundsAtTheEnd;
    };
    using A = Act;
    const Case cases[] = {
        { "a stop during a fade", true, { A::click, A::block, A::oscStop }, false },
        { "two stops inside one fade", true, { A::oscStop, A::block, A::oscStop, A::block, A::oscStop }, false },
        { "fire 1 then fire 0 (a button's press and release)", true, { A::oscFire, A::block, A::oscRelease }, false },
        { "a stop after FADE ALL", true, { A::fadeAll, A::block, A::oscStop }, false },
        { "a click after FADE ALL", true, { A::fadeAll, A::block, A::click }, false },
        { "a double tap on the remote page during a fade", true, { A::remoteTap, A::block, A::remoteTap }, false },
        { "a double click inside one block", true, { A::click, A::click }, false },
        { "a note during a fade", true, { A::click, A::block, A::note }, false },
        { "a click then STOP ALL while no blocks come", true, { A::click, A::stopAll }, false },
        { "a silent pad clicked, then STOP ALL, while no blocks come", false, { A::click, A::stopAll }, false },
        { "a silent pad clicked, then FADE ALL, while no blocks come", false, { A::click, A::fadeAll }, false },
        { "STOP ALL then a click on a silent pad: the click is the last word", false, { A::stopAll, A::click }, true },
        { "a stop of a silent pad leaves it silent", false, { A::oscStop }, false },
        { "a release of a silent pad leaves it silent", false, { A::oscRelease }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Inputs in;
        ASSERT_TRUE (in.h.processor.remote().status().listening);
        if (c.soundingFirst)
        {
            in.act (Act::click);
            for (int b = 0; b < 10; ++b)
                in.block();
            ASSERT_TRUE (in.h.processor.voices().isPlaying (0));
        }
        for (const auto a : c.acts)
            in.act (a);

        // A second of blocks: past the Fade Out (300 ms) and FADE ALL (0.5 s) times.
        for (int b = 0; b < 750; ++b)
            in.block();
        EXPECT_EQ (in.h.processor.voices().isPlaying (0), c.soundsAtTheEnd);
        for (int pad = 0; pad < 16; ++pad)
        {
            EXPECT_EQ (in.h.processor.voices().pendingTriggers (pad), 0);
            EXPECT_EQ (in.h.processor.voices().pendingStops (pad), 0);
        }
    }
}

// While no blocks come (a host that stopped, a JACK server gone), what is asked is kept, in
// order, up to a few hundred commands; past that, what silences is never lost.
TEST (PadCommands, AFullQueueNeverLosesTheWayToSilence)
{
    Harness h;
    h.load (0, 48000.0, 48000 * 10, [] (int, int64_t) { return 0.5f; });
    h.processor.commands().send (qn::ShowCommand::fire (0));
    h.run (64);
    ASSERT_TRUE (h.processor.voices().isPlaying (0));

    const auto& voices = h.processor.voices();
    for (int k = 0; k < (int) qn::CommandQueue::capacity + 50; ++k)
        h.processor.commands().send (qn::ShowCommand::stop (15));
    EXPECT_EQ (voices.pendingStops (15), (int) qn::CommandQueue::capacity) << "the rest did not fit";
    h.processor.commands().send (qn::ShowCommand::stopAll());
    EXPECT_TRUE (voices.stopAllPending());
    h.run (64);
    EXPECT_TRUE (voices.voice (0).fading) << "STOP ALL was carried out after the queue";
    EXPECT_FALSE (voices.stopAllPending());
    EXPECT_EQ (voices.pendingStops (15), 0);

    // Commands for no pad ask nothing.
    for (const auto pad : { -1, 16 })
    {
        h.processor.commands().send (qn::ShowCommand::fire (pad));
        h.processor.commands().send (qn::ShowCommand::stop (pad));
    }
    h.run (64);
}
} // namespace
