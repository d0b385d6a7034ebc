// The remote page's costs, on real sockets:
// - BM_remoteToRequest: a tap (POST fire/1 on a kept connection, as a browser sends it) until
//   the player holds the pad's start request (the audio thread starts it at its next block),
//   beside BM_tcpRoundTripBaseline, the same bytes to a plain echoing socket and back: the floor.
// - BM_remoteEightPages: the player rendering 512-frame blocks at real-time pace (at a real-time
//   priority where allowed) with all 16
//   pads looping, first with REMOTE off, then with eight pages following the state, for
//   QN_REMOTE_SECONDS each (60 unless told): the blocks' median and longest times, the message
//   thread's CPU share, and the memory at the start and the end of the eight pages' run.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/ParameterIds.h"
#include "plugin/player/PadsProcessor.h"
#include "tests/HttpProbe.h"

namespace juce
{
// The framework's own step of its message loop, which this build cannot run modally.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

std::string tokenPath (const qn::PlayerRemote& remote)
{
    return remote.address().fromFirstOccurrenceOf (":" + juce::String (remote.status().port), false, false).toStdString();
}

// A player with a second of tone on each pad, its remote page listening.
struct Player
{
    Player()
    {
        proc.prepareToPlay (48000.0, 512);
        const auto folder = juce::File::createTempFile ("qn-remote-bench");
        folder.createDirectory();
        for (int pad = 0; pad < 16; ++pad)
        {
            const auto file = folder.getChildFile ("pad" + juce::String (pad) + ".wav");
            juce::AudioBuffer<float> tone (2, 48000);
            for (int i = 0; i < tone.getNumSamples(); ++i)
                for (int c = 0; c < 2; ++c)
                    tone.setSample (c, i, 0.05f * std::sin (0.01f * (float) (i * (pad + 1))));
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
            writer.reset();
            proc.show().loadPad (pad, file);
        }
        folder.deleteRecursively();
    }

    void renderBlock()
    {
        buffer.clear();
        midi.clear();
        proc.processBlock (buffer, midi);
    }

    qn::PadsProcessor proc;
    juce::AudioBuffer<float> buffer { 4, 512 };
    juce::MidiBuffer midi;
};

void BM_remoteToRequest (benchmark::State& state)
{
    Player player;
    player.proc.remote().setSettings ({ true, qn::RemoteServer::defaultPort, false });
    const auto port = player.proc.remote().status().port;
    auto browser = std::make_unique<qn::test::HttpProbe> (port);
    const auto tap = "POST " + tokenPath (player.proc.remote()) + "fire/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
    for (auto _ : state)
    {
        browser->send (tap);
        const auto giveUp = Clock::now() + std::chrono::seconds (1);
        while (player.proc.voices().pendingTriggers (0) == 0)
            if (Clock::now() > giveUp)
            {
                state.SkipWithError ("a tap was lost");
                return;
            }
        state.PauseTiming();
        // The server closes a connection after its hundredth request; a browser opens another.
        if (browser->read (1000, "\r\n\r\n").find ("Connection: close") != std::string::npos)
            browser = std::make_unique<qn::test::HttpProbe> (port);
        player.renderBlock();
        state.ResumeTiming();
    }
    player.proc.remote().setSettings ({});
}

void BM_tcpRoundTripBaseline (benchmark::State& state)
{
    const int listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ::bind (listener, reinterpret_cast<sockaddr*> (&at), sizeof at);
    ::listen (listener, 1);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&at), &size);
    std::thread echo ([listener] {
        const int peer = ::accept (listener, nullptr, nullptr);
        const int on = 1;
        ::setsockopt (peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char bytes[512];
        for (ssize_t got; (got = ::recv (peer, bytes, sizeof bytes, 0)) > 0;)
            ::send (peer, bytes, (size_t) got, MSG_NOSIGNAL);
        ::close (peer);
    });
    {
        qn::test::HttpProbe client (ntohs (at.sin_port));
        const std::string tap = "POST /0123456789abcdef0123456789abcdef/fire/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n";
        for (auto _ : state)
        {
            client.send (tap);
            client.read (1000, "\r\n\r\n");
        }
    }
    echo.join();
    ::close (listener);
}

int64_t residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf (_SC_PAGESIZE);
}

int64_t threadCpuMicros()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (int64_t) now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

struct Phase
{
    double medianMicros = 0.0, longestMicros = 0.0, messageThreadShare = 0.0;
    int64_t residentStart = 0, residentEnd = 0;
};

// All pads looping and fired again now and then, at real-time pace, while the message thread
// runs its loop; `pages` followers read the event stream meanwhile.
Phase runPhase (Player& player, int pages, double seconds)
{
    auto& remote = player.proc.remote();
    std::atomic<bool> running { true };
    std::vector<std::thread> followers;
    if (pages > 0)
    {
        remote.setSettings ({ true, qn::RemoteServer::defaultPort, false });
        const auto path = tokenPath (remote);
        const auto port = remote.status().port;
        for (int n = 0; n < pages; ++n)
            followers.emplace_back ([&running, path, port] {
                qn::test::HttpProbe page (port);
                page.send ("GET " + path + "events HTTP/1.1\r\nHost: x\r\n\r\n");
                while (running)
                    page.read (100);
            });
    }
    std::vector<double> blocks;
    blocks.reserve ((size_t) (seconds * 48000.0 / 512.0) + 16);
    std::thread audio ([&] {
        // As hosts run their audio thread: at a real-time priority where the system allows it.
        sched_param priority {};
        priority.sched_priority = 70;
        ::pthread_setschedparam (::pthread_self(), SCHED_FIFO, &priority);
        const auto start = Clock::now();
        for (int64_t b = 0; running; ++b)
        {
            std::this_thread::sleep_until (start + std::chrono::microseconds (b * 512 * 1000000 / 48000));
            if (b % 94 == 0)
                player.proc.commands().send (qn::ShowCommand::fire ((int) ((b / 94) % 16)));
            const auto before = Clock::now();
            player.renderBlock();
            blocks.push_back (std::chrono::duration<double, std::micro> (Clock::now() - before).count());
        }
    });
    Phase phase;
    const auto until = Clock::now() + std::chrono::milliseconds ((int64_t) (seconds * 1000.0));
    const auto startedCpu = threadCpuMicros();
    const auto started = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    phase.residentStart = residentBytes();
    while (Clock::now() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    phase.residentEnd = residentBytes();
    phase.messageThreadShare = (double) (threadCpuMicros() - startedCpu)
                               / std::chrono::duration<double, std::micro> (Clock::now() - started).count();
    running = false;
    audio.join();
    for (auto& f : followers)
        f.join();
    remote.setSettings ({});
    std::sort (blocks.begin(), blocks.end());
    phase.medianMicros = blocks[blocks.size() / 2];
    phase.longestMicros = blocks.back();
    return phase;
}

void BM_remoteEightPages (benchmark::State& state)
{
    const auto* told = std::getenv ("QN_REMOTE_SECONDS");
    const auto seconds = told != nullptr ? std::atof (told) : 60.0;
    Player player;
    for (int pad = 0; pad < 16; ++pad)
        player.proc.parameters().getParameter (qn::ids::loop (pad))->setValueNotifyingHost (1.0f);
    for (auto _ : state)
    {
        const auto alone = runPhase (player, 0, seconds);
        const auto followed = runPhase (player, 8, seconds);
        state.counters["median_us_off"] = alone.medianMicros;
        state.counters["median_us_8pages"] = followed.medianMicros;
        state.counters["longest_us_off"] = alone.longestMicros;
        state.counters["longest_us_8pages"] = followed.longestMicros;
        state.counters["msg_thread_pct_off"] = alone.messageThreadShare * 100.0;
        state.counters["msg_thread_pct_8pages"] = followed.messageThreadShare * 100.0;
        state.counters["rss_MB_start"] = (double) followed.residentStart / 1048576.0;
        state.counters["rss_MB_end"] = (double) followed.residentEnd / 1048576.0;
    }
}
} // namespace

BENCHMARK (BM_remoteToRequest)->Unit (benchmark::kMicrosecond)->Iterations (2000);
BENCHMARK (BM_tcpRoundTripBaseline)->Unit (benchmark::kMicrosecond)->Iterations (2000);
BENCHMARK (BM_remoteEightPages)->Unit (benchmark::kSecond)->Iterations (1);
