#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "HttpProbe.h"
#include "engine/remote/RemoteServer.h"

// The remote page's server on real sockets of 127.0.0.1, told by a bare TCP client exactly what
// a browser, a careless client or an attacker would say.
namespace
{
using qn::test::bodyOf;
using qn::test::askOnce;
using qn::test::HttpProbe;
using qn::test::statusOf;

struct Show : qn::RemoteShow
{
    // Index 0 to 15 for the page shown; 16 on for page 1, 32 for page 2 and so on.
    void remoteFire (int page, int pad) override { fired[(size_t) ((page + 1) * 16 + pad)].fetch_add (1); }
    void remotePage (int page) override { pageShown.store (page); }
    void remoteStopAll() override { stops.fetch_add (1); }
    void remoteFadeAll() override { fades.fetch_add (1); }
    int totalFired() const
    {
        int total = 0;
        for (const auto& f : fired)
            total += f.load();
        return total;
    }

    std::array<std::atomic<int>, 9 * 16> fired {};
    std::atomic<int> stops { 0 }, fades { 0 }, pageShown { -1 };
};

// A TCP port of 127.0.0.1 that nobody listens on now, as the system hands one out.
int freeTcpPort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which makes bind() pick a free one; getsockname() then tells which.
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // getsockname() reads this as the room available and writes back the size it used, so it
    // cannot be a constant.
    socklen_t size = sizeof at;
    ::bind (fd, reinterpret_cast<sockaddr*> (&at), sizeof at);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&at), &size);
    ::close (fd);
    return ntohs (at.sin_port);
}

int threadsNow()
{
    // Linux keeps one directory per thread of the process here.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
        count += entry.is_directory() ? 1 : 0;
    return count;
}

// The local address a listening TCP socket of this port is bound to, as /proc/net/tcp lists it
// ("0100007F" is 127.0.0.1, "00000000" every interface), or empty when none listens.
std::string boundAddress (int port)
{
    std::ifstream table ("/proc/net/tcp");
    std::string line;
    // The first line holds the column titles.
    std::getline (table, line);
    char wanted[8];
    // The table writes ports as four capital hex digits, so 18765 is looked for as "494D". Even
    // 65535 needs only four characters and the closing zero.
    std::snprintf (wanted, sizeof wanted, "%04X", port);
    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is LISTEN. Without that condition, a connection on the same port that is still
        // open or just ending would pass for a listener.
        if (state == "0A" && local.substr (local.find (':') + 1) == wanted)
            return local.substr (0, local.find (':'));
    }
    return {};
}

// The server's end of the probe's connection: the socket of this process whose peer is the
// probe, or -1.
int serverEndOf (const HttpProbe& probe)
{
    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
    {
        const auto fd = std::atoi (entry.path().filename().c_str());
        sockaddr_in peer {};
        socklen_t size = sizeof peer;
        if (::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &size) == 0 && peer.sin_family == AF_INET
            && ntohs (peer.sin_port) == probe.localPort())
            return fd;
    }
    return -1;
}

std::string upper (std::string text)
{
    // toupper() is undefined for negative values other than EOF, and char may be signed, hence the
    // cast.
    std::transform (text.begin(), text.end(), text.begin(), [] (char c) { return (char) std::toupper ((unsigned char) c); });
    return text;
}

constexpr std::string_view html = "<!doctype html><title>QN Vorrel</title>";
// The escape ends before the P, which is no hex digit. A byte above 0x7F shows that the image is
// passed on unchanged and not treated as text.
constexpr std::string_view png = "\x89PNG fake";

// A running server with all it needs, new for each test. Its members depend on their order: they
// are built from top to bottom and destroyed from bottom to top.
struct Rig
{
    // The body runs after every member is built, so the token and the port are ready. Tests look
    // at status first, because start() reports a failure there.
    Rig() { status = server.start (port, false, token); }

    // Asks the server to close after its answer, so one call is one connection.
    std::string get (const std::string& target) { return askOnce (port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"); }
    std::string post (const std::string& target)
    {
        return askOnce (port, "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    // Has a slash at both ends, so that "state" or "fire/3" can be appended directly.
    std::string base() const { return "/" + token.text() + "/"; }

    // Opens the event stream; the probe holds the connection.
    std::unique_ptr<HttpProbe> follow (std::string* first = nullptr)
    {
        auto probe = std::make_unique<HttpProbe> (port);
        probe->send ("GET " + base() + "events HTTP/1.1\r\nHost: x\r\n\r\n");
        // An event ends with an empty line, and the brace before it closes the JSON state. The
        // read therefore covers the headers and the first state together, within 2 seconds.
        const auto got = probe->read (2000, "}\n\n");
        if (first != nullptr)
            *first = got;
        return probe;
    }

    // Declared before the server, which is given a reference to it: the server is destroyed first
    // and cannot call a Show that is gone.
    Show show;
    qn::RemoteToken token = *qn::RemoteToken::fresh();
    qn::RemoteServer server { show, { html, png } };
    int port = freeTcpPort();
    qn::RemoteServer::Status status;
};

TEST (RemoteServer, AnswersOnlyTheRightTokenAndServesNoFile)
{
    Rig rig;
    ASSERT_TRUE (rig.status.listening) << rig.status.text;
    rig.server.publish (R"({"pads":[]})");
    const auto& t = rig.token.text();
    auto other = t;
    other[7] = other[7] == 'a' ? 'b' : 'a';
    struct Case
    {
        const char* what;
        std::string request;
        int status;
    };
    const std::vector<Case> cases = {
        { "no token", "GET / HTTP/1.1\r\n\r\n", 403 },
        { "the page", "GET /" + t + "/ HTTP/1.1\r\n\r\n", 200 },
        { "the page without its slash", "GET /" + t + " HTTP/1.1\r\n\r\n", 301 },
        { "the logo", "GET /" + t + "/logo.png HTTP/1.1\r\n\r\n", 200 },
        { "the state", "GET /" + t + "/state HTTP/1.1\r\n\r\n", 200 },
        { "a wrong token", "GET /" + other + "/ HTTP/1.1\r\n\r\n", 403 },
        { "a truncated token", "GET /" + t.substr (0, 31) + "/ HTTP/1.1\r\n\r\n", 403 },
        { "an over-long token", "GET /" + t + "0/ HTTP/1.1\r\n\r\n", 403 },
        { "the token in capitals", "GET /" + upper (t) + "/ HTTP/1.1\r\n\r\n", 403 },
        { "the token in the query", "GET /?t=" + t + " HTTP/1.1\r\n\r\n", 403 },
        { "the token deeper", "GET /x/" + t + "/ HTTP/1.1\r\n\r\n", 403 },
        { "a traversal before the token", "GET /../" + t + "/ HTTP/1.1\r\n\r\n", 403 },
        { "a traversal after it", "GET /" + t + "/../../../etc/passwd HTTP/1.1\r\n\r\n", 404 },
        { "an encoded traversal", "GET /" + t + "/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n\r\n", 404 },
        { "a file beside the page", "GET /" + t + "/index.html HTTP/1.1\r\n\r\n", 404 },
        { "an absolute target", "GET http://127.0.0.1/" + t + "/ HTTP/1.1\r\n\r\n", 403 },
        { "fire by GET", "GET /" + t + "/fire/3 HTTP/1.1\r\n\r\n", 405 },
        { "the page by POST", "POST /" + t + "/ HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405 },
        { "DELETE", "DELETE /" + t + "/fire/3 HTTP/1.1\r\n\r\n", 405 },
        { "pad 0", "POST /" + t + "/fire/0 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "pad 17", "POST /" + t + "/fire/17 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "pad 03", "POST /" + t + "/fire/03 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "pad +3", "POST /" + t + "/fire/+3 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "pad 3x", "POST /" + t + "/fire/3x HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "pad 4294967299", "POST /" + t + "/fire/4294967299 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "fire with the wrong token", "POST /" + other + "/fire/3 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 403 },
        { "page 0", "POST /" + t + "/page/0 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "page 9", "POST /" + t + "/page/9 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "page 03", "POST /" + t + "/page/03 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "a page by GET", "GET /" + t + "/page/3 HTTP/1.1\r\n\r\n", 405 },
        { "a page's pad 17", "POST /" + t + "/page/3/fire/17 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "page 9's pad", "POST /" + t + "/page/9/fire/1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "a page's other verb", "POST /" + t + "/page/3/stop/1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "a page's fire without a pad", "POST /" + t + "/page/3/fire/ HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 404 },
        { "a page's pad by GET", "GET /" + t + "/page/3/fire/1 HTTP/1.1\r\n\r\n", 405 },
        { "not HTTP at all", "GARBAGE\r\n\r\n", 400 },
        { "a header line of 8 KiB", "GET /" + t + "/ HTTP/1.1\r\nX-Big: " + std::string (8192, 'a') + "\r\n\r\n", 431 },
        { "a body of 100 KB", "POST /" + t + "/stop-all HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string (100000, 'b'), 413 },
        { "a body that claims 4 GB", "POST /" + t + "/stop-all HTTP/1.1\r\nContent-Length: 4000000000\r\n\r\n", 413 },
        { "a chunked body of 1 MB", "POST /" + t + "/stop-all HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string (0x100000, 'c') + "\r\n0\r\n\r\n", 413 },
    };
    for (const auto& c : cases)
    {
        const auto response = askOnce (rig.port, c.request);
        EXPECT_EQ (statusOf (response), c.status) << c.what << ":\n" << response.substr (0, 300);
        if (c.status == 403)
        {
            // The same short page for every refusal, which tells a phone what to do and
            // gives nothing away.
            EXPECT_NE (bodyOf (response).find ("Scan the code in the player"), std::string::npos) << c.what;
            EXPECT_EQ (bodyOf (response).find (t), std::string::npos) << c.what;
            EXPECT_NE (response.find ("Content-Security-Policy: default-src 'none'"), std::string::npos) << c.what;
            EXPECT_EQ (response.find ("script-src"), std::string::npos) << c.what << ": the refusal runs nothing";
        }
        else if (c.status >= 400)
        {
            EXPECT_EQ (bodyOf (response), "") << c.what << ": a refusal says nothing";
        }
        EXPECT_NE (response.find ("Cache-Control: no-store"), std::string::npos) << c.what;
    }
    EXPECT_EQ (rig.show.totalFired(), 0) << "no refused request fired a pad";
    EXPECT_EQ (rig.show.stops.load(), 0);

    const auto page = rig.get (rig.base());
    EXPECT_EQ (bodyOf (page), html);
    EXPECT_NE (page.find ("Content-Security-Policy: default-src 'none'"), std::string::npos);
    EXPECT_NE (page.find ("Content-Type: text/html"), std::string::npos);
    EXPECT_EQ (bodyOf (rig.get (rig.base() + "logo.png")), png);
    EXPECT_EQ (bodyOf (rig.get (rig.base() + "state")), R"({"pads":[]})");
    EXPECT_NE (rig.get ("/" + t).find ("Location: /" + t + "/\r\n"), std::string::npos);
}

TEST (RemoteServer, TapsBecomeTheShowsRequests)
{
    Rig rig;
    ASSERT_TRUE (rig.status.listening);
    for (const auto& [target, pad] : std::vector<std::pair<std::string, int>> { { "fire/1", 0 }, { "fire/3", 2 }, { "fire/16", 15 } })
        EXPECT_EQ (statusOf (rig.post (rig.base() + target)), 204) << target;
    EXPECT_EQ (rig.show.fired[0].load(), 1);
    EXPECT_EQ (rig.show.fired[2].load(), 1);
    EXPECT_EQ (rig.show.fired[15].load(), 1);
    EXPECT_EQ (rig.show.totalFired(), 3);
    // A pad of the page the phone shows, whichever page the window shows meanwhile.
    EXPECT_EQ (statusOf (rig.post (rig.base() + "page/2/fire/3")), 204);
    EXPECT_EQ (statusOf (rig.post (rig.base() + "page/8/fire/16")), 204);
    EXPECT_EQ (rig.show.fired[2 * 16 + 2].load(), 1);
    EXPECT_EQ (rig.show.fired[8 * 16 + 15].load(), 1);
    EXPECT_EQ (statusOf (rig.post (rig.base() + "page/4")), 204);
    EXPECT_EQ (rig.show.pageShown.load(), 3);
    EXPECT_EQ (statusOf (rig.post (rig.base() + "stop-all")), 204);
    EXPECT_EQ (statusOf (rig.post (rig.base() + "fade-all")), 204);
    EXPECT_EQ (rig.show.stops.load(), 1);
    EXPECT_EQ (rig.show.fades.load(), 1);

    // A browser keeps its connection: several taps on one.
    HttpProbe kept (rig.port);
    for (int tap = 0; tap < 5; ++tap)
    {
        ASSERT_TRUE (kept.send ("POST " + rig.base() + "fire/5 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
        EXPECT_EQ (statusOf (kept.read (2000, "\r\n\r\n")), 204) << "tap " << tap;
    }
    EXPECT_EQ (rig.show.fired[4].load(), 5);
}

TEST (RemoteServer, PagesFollowTheStateAndHearThatThePlayerIsThere)
{
    Rig rig;
    rig.server.publish (R"({"n":1})");
    std::string first;
    auto page = rig.follow (&first);
    EXPECT_EQ (statusOf (first), 200);
    EXPECT_NE (first.find ("Content-Type: text/event-stream"), std::string::npos);
    // The state was published before the page connected, so a new follower must be given the
    // latest one without waiting for a change.
    EXPECT_NE (first.find ("data: {\"n\":1}\n\n"), std::string::npos) << "the state at once";
    EXPECT_EQ (rig.server.clients(), 1);

    for (int n = 2; n < 6; ++n)
    {
        const auto sent = std::chrono::steady_clock::now();
        rig.server.publish (R"({"n":)" + std::to_string (n) + "}");
        const auto got = page->read (1000, "}\n\n");
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - sent).count();
        // Compared whole, so a state sent twice, or two run together, would fail here.
        EXPECT_EQ (got, "data: {\"n\":" + std::to_string (n) + "}\n\n");
        EXPECT_LT (took, 100.0) << "a change reaches the page within 100 ms";
    }
    // The loop ended with n = 5, so this is the state the page already has.
    rig.server.publish (R"({"n":5})");
    // Waits 2 seconds longer than the interval between signs of life. A repeated state would
    // arrive first and spoil the comparison.
    EXPECT_EQ (page->read ((qn::RemoteServer::aliveSeconds + 2) * 1000, "\n\n"), "event: alive\ndata: 1\n\n") << "the same state again is not sent; a quiet stream still hears";
}

TEST (RemoteServer, AtMostEightPagesFollowAndAGoneOneFreesItsPlace)
{
    Rig rig;
    std::vector<std::unique_ptr<HttpProbe>> pages;
    for (int n = 0; n < qn::RemoteServer::mostClients; ++n)
    {
        std::string first;
        pages.push_back (rig.follow (&first));
        ASSERT_EQ (statusOf (first), 200) << "page " << n + 1;
    }
    std::string ninth;
    // The returned probe is not kept, so this connection ends with the statement and cannot take
    // the place freed below.
    rig.follow (&ninth);
    EXPECT_EQ (statusOf (ninth), 503);
    EXPECT_EQ (rig.server.clients(), qn::RemoteServer::mostClients);
    EXPECT_EQ (statusOf (rig.post (rig.base() + "fire/2")), 204) << "taps still work while the pages are full";

    // Destroying the probe closes its socket, which is all the server gets to notice.
    pages.pop_back();
    // The server finds out in its own time, so this looks every 10 ms, for about a second at most,
    // rather than trusting one fixed wait.
    for (int i = 0; i < 100 && rig.server.clients() == qn::RemoteServer::mostClients; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    std::string again;
    pages.push_back (rig.follow (&again));
    EXPECT_EQ (statusOf (again), 200) << "a page that went away frees its place";
}

TEST (RemoteServer, SlowAndSilentClientsHoldUpNothing)
{
    Rig rig;
    const auto started = std::chrono::steady_clock::now();
    // Slow-loris: a request trickling in, a byte every 200 ms, and one connection that says nothing.
    HttpProbe trickle (rig.port), silent (rig.port);
    std::atomic<bool> trickleClosed { false };
    std::thread slow ([&] {
        // The 200 filling bytes alone would take 40 s at this pace, and the empty line that ends a
        // request never comes. Only a limit on the whole request can end it; one that starts anew
        // with each byte would not.
        const std::string request = "GET /" + rig.token.text() + "/ HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string (200, 's');
        for (const auto c : request)
        {
            if (! trickle.send (std::string (1, c)))
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
            // Set by the main thread once it has seen the connection close, so the thread stops
            // even if a send still succeeds.
            if (trickleClosed)
                break;
        }
    });
    // Meanwhile others are served at once.
    for (int i = 0; i < 5; ++i)
    {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ (statusOf (rig.get (rig.base() + "state")), 200);
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - asked).count();
        // Shows that a waiting connection does not block the one behind it: the two idle ones
        // above are still open.
        EXPECT_LT (took, 200.0);
    }
    EXPECT_TRUE (silent.closedWithin ((qn::RemoteServer::requestSeconds + 2) * 1000)) << "a silent connection is closed";
    trickleClosed = trickle.closedWithin (3000);
    // The thread uses the probe, the flag and the rig by reference, so it has to end before they
    // do.
    slow.join();
    EXPECT_TRUE (trickleClosed.load()) << "a request that never ends is cut off";
    // Both connections opened together and must run out together. Limits served one after the
    // other would take about twice requestSeconds.
    EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(),
               qn::RemoteServer::requestSeconds + 4.0);

    // More sockets than the server keeps: the extra ones are closed as they come; then all is well.
    std::vector<std::unique_ptr<HttpProbe>> crowd;
    for (int n = 0; n < qn::RemoteServer::mostConnections + 10; ++n)
        crowd.push_back (std::make_unique<HttpProbe> (rig.port));
    int closed = 0;
    for (auto& probe : crowd)
        closed += probe->closedWithin (50) ? 1 : 0;
    // At least, not exactly: connections the server did accept are silent too, and may reach their
    // own time limit while the loop goes through the crowd.
    EXPECT_GE (closed, 10) << "the connections past the limit are refused";
    crowd.clear();
    // Gives the server time to see the closed sockets and free their places before the last
    // request.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (statusOf (rig.get (rig.base())), 200);
}

TEST (RemoteServer, APageThatTakesNothingIsDroppedAndTheOthersGoOn)
{
    Rig rig;
    // A page whose phone went to sleep: its socket takes nothing more.
    HttpProbe stuck (rig.port, 4096);
    // The answer is never read, so the data piles up, first in this socket's buffer and then in
    // the server's.
    stuck.send ("GET " + rig.base() + "events HTTP/1.1\r\nHost: x\r\n\r\n");
    auto healthy = rig.follow();
    // follow() has waited for the healthy page only. The stuck one is not read, so its place among
    // the clients needs a moment.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    ASSERT_EQ (rig.server.clients(), 2);

    // States large enough to fill the stuck page's buffers.
    const std::string padding (200000, 'x');
    // The server may take writeSeconds to give up on the page; the 5 seconds on top keep a failure
    // from looping for ever.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (qn::RemoteServer::writeSeconds + 5);
    int n = 0;
    while (rig.server.clients() == 2 && std::chrono::steady_clock::now() < giveUp)
    {
        // The number grows each round because an unchanged state is not sent, and then nothing
        // more would press on the stuck page.
        rig.server.publish (R"({"n":)" + std::to_string (++n) + R"(,"p":")" + padding + "\"}");
        // The closing quote of the padding is part of the end mark, so the read covers the whole
        // state of some 200 KB.
        const auto got = healthy->read (1000, "\"}\n\n");
        ASSERT_NE (got.find ("{\"n\":" + std::to_string (n) + ","), std::string::npos) << "the healthy page hears every state";
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    EXPECT_EQ (rig.server.clients(), 1) << "the stuck page was dropped";
}

TEST (RemoteServer, ANewTokenClosesTheOldLinks)
{
    Rig rig;
    auto page = rig.follow();
    // Taken before the change, since base() reads the rig's current token.
    const auto old = rig.base();
    rig.token = *qn::RemoteToken::fresh();
    // Changing the rig's copy does not reach the server; it has to be told. A stream opened with
    // the old token must end too, not just new requests.
    rig.server.setToken (rig.token);
    EXPECT_TRUE (page->closedWithin (1000));
    EXPECT_EQ (statusOf (rig.get (old)), 403);
    EXPECT_EQ (statusOf (rig.get (rig.base())), 200);
}

TEST (RemoteServer, ListensOnLoopbackUnlessOpenedAndLeavesNothingBehind)
{
    Show show;
    qn::RemoteServer server (show, { html, png });
    const auto token = *qn::RemoteToken::fresh();
    const auto port = freeTcpPort();

    ASSERT_TRUE (server.start (port, false, token).listening);
    EXPECT_EQ (boundAddress (port), "0100007F") << "127.0.0.1 only";
    EXPECT_EQ (server.status().text, "Listening");
    server.stop();
    // Counted once a server has run: a sanitizer starts a thread of its own with the first.
    const auto threadsBefore = threadsNow();
    ASSERT_TRUE (server.start (port, true, token).listening);
    EXPECT_EQ (boundAddress (port), "00000000") << "every interface once opened";

    // A page open while the server stops is closed with it.
    HttpProbe page (port);
    page.send ("GET /" + token.text() + "/events HTTP/1.1\r\n\r\n");
    page.read (1000, "\n\n");
    server.stop();
    EXPECT_TRUE (page.closedWithin (1000));
    EXPECT_EQ (boundAddress (port), "") << "nothing listens once stopped";
    EXPECT_FALSE (HttpProbe (port).connected());
    EXPECT_EQ (threadsNow(), threadsBefore) << "no thread left behind";
    EXPECT_EQ (server.clients(), 0);

    // A taken port: the next free one, and said.
    const int taken = ::socket (AF_INET, SOCK_STREAM, 0);
    const int reuse = 1;
    ::setsockopt (taken, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons ((uint16_t) port);
    at.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    ASSERT_EQ (::bind (taken, reinterpret_cast<sockaddr*> (&at), sizeof at), 0);
    ::listen (taken, 1);
    const auto status = server.start (port, false, token);
    EXPECT_TRUE (status.listening);
    EXPECT_GT (status.port, port);
    EXPECT_EQ (status.text, "Port " + std::to_string (port) + " was taken");
    server.stop();
    ::close (taken);
}

TEST (RemoteServer, ARefusalEndsItsConnectionAndHoldsNoPlace)
{
    Rig rig;
    ASSERT_TRUE (rig.status.listening);
    std::vector<std::unique_ptr<HttpProbe>> pages;
    for (int n = 0; n < qn::RemoteServer::mostClients; ++n)
        pages.push_back (rig.follow());
    const auto& t = rig.token.text();
    auto other = t;
    other[0] = other[0] == 'a' ? 'b' : 'a';
    struct Case
    {
        const char* what;
        std::string request;
        int status;
    };
    // Each as a browser asks, keeping its connection for more.
    const std::vector<Case> cases = {
        { "no token", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 403 },
        { "a wrong token", "GET /" + other + "/events HTTP/1.1\r\nHost: x\r\n\r\n", 403 },
        { "nothing there", "GET /" + t + "/favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n", 404 },
        { "the wrong method", "GET /" + t + "/fire/1 HTTP/1.1\r\nHost: x\r\n\r\n", 405 },
        { "a ninth page", "GET /" + t + "/events HTTP/1.1\r\nHost: x\r\n\r\n", 503 },
        { "not HTTP", "GARBAGE\r\n\r\n", 400 },
    };
    for (const auto& c : cases)
    {
        HttpProbe probe (rig.port);
        ASSERT_TRUE (probe.send (c.request)) << c.what;
        const auto response = probe.read (5000, "\r\n\r\n");
        EXPECT_EQ (statusOf (response), c.status) << c.what;
        EXPECT_NE (response.find ("\r\nConnection: close\r\n"), std::string::npos) << c.what << ":\n" << response;
        // Sooner than the wait for a next request, which would close it too.
        EXPECT_TRUE (probe.closedWithin ((qn::RemoteServer::requestSeconds - 2) * 1000)) << c.what << ": the server hangs up";
    }
    EXPECT_EQ (rig.server.clients(), qn::RemoteServer::mostClients);

    // A scanner that keeps every socket it opened: the server has let go of each.
    std::vector<std::unique_ptr<HttpProbe>> scanner;
    for (int n = 0; n < qn::RemoteServer::mostConnections + 4; ++n)
    {
        scanner.push_back (std::make_unique<HttpProbe> (rig.port));
        ASSERT_TRUE (scanner.back()->send ("GET /" + other + "/ HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_EQ (statusOf (scanner.back()->read (5000, "\r\n\r\n")), 403) << "request " << n + 1;
    }
    EXPECT_EQ (statusOf (rig.get (rig.base())), 200) << "the page still opens";
    EXPECT_EQ (statusOf (rig.post (rig.base() + "fire/2")), 204) << "and taps still work";
}

TEST (RemoteServer, OneAddressCannotTakeEveryPlace)
{
    Rig rig;
    ASSERT_TRUE (rig.status.listening);
    // One device (127.0.0.2) opens more sockets than the server keeps, and says nothing.
    constexpr int opened = qn::RemoteServer::mostConnections + 2;
    std::vector<std::unique_ptr<HttpProbe>> device;
    for (int n = 0; n < opened; ++n)
    {
        device.push_back (std::make_unique<HttpProbe> (rig.port, 0, "127.0.0.2"));
        ASSERT_TRUE (device.back()->connected()) << n;
    }
    // Meanwhile a phone (127.0.0.1) opens the page and follows the state.
    EXPECT_EQ (statusOf (rig.get (rig.base())), 200);
    std::string first;
    const auto page = rig.follow (&first);
    EXPECT_EQ (statusOf (first), 200);
    EXPECT_EQ (rig.server.clients(), 1);

    int closed = 0;
    for (auto& probe : device)
        closed += probe->closedWithin (100) ? 1 : 0;
    EXPECT_GE (closed, opened - qn::RemoteServer::mostConnectionsPerAddress) << "the device's sockets past its share are closed";
}

TEST (RemoteServer, APageWhoseDeviceLeftIsNoticedWithinSeconds)
{
    Rig rig;
    ASSERT_TRUE (rig.status.listening);
    const auto page = rig.follow();
    const auto fd = serverEndOf (*page);
    ASSERT_GE (fd, 0) << "the server's end of the stream";
    const auto option = [fd] (int level, int name) {
        int value = -1;
        socklen_t size = sizeof value;
        ::getsockopt (fd, level, name, &value, &size);
        return value;
    };
    // A device gone without a word (out of the Wi-Fi) answers nothing: a quiet stream is
    // probed, and what is sent and never acknowledged ends it, each within deadPeerSeconds
    // instead of the system's two hours and quarter of an hour.
    EXPECT_EQ (option (SOL_SOCKET, SO_KEEPALIVE), 1);
    const auto idle = option (IPPROTO_TCP, TCP_KEEPIDLE);
    const auto interval = option (IPPROTO_TCP, TCP_KEEPINTVL);
    const auto probes = option (IPPROTO_TCP, TCP_KEEPCNT);
    EXPECT_GT (idle, 0);
    EXPECT_GT (interval, 0);
    EXPECT_GT (probes, 0);
    EXPECT_LE (idle + interval * probes, qn::RemoteServer::deadPeerSeconds) << idle << " + " << interval << " x " << probes;
    const auto unacknowledged = option (IPPROTO_TCP, TCP_USER_TIMEOUT);
    EXPECT_GT (unacknowledged, 0);
    EXPECT_LE (unacknowledged, qn::RemoteServer::deadPeerSeconds * 1000);
}
} // namespace
