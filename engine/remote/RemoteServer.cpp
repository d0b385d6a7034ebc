#include "engine/remote/RemoteServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "engine/remote/RemoteRoute.h"

namespace qn
{
namespace
{
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr auto pagePolicy = "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
                            "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
// What a refused request gets: a short page that tells a phone without the link (or with an
// old one) what to do, and says nothing of the player, the link or the show.
constexpr std::string_view refusedPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>QN Vorrel</title>"
    "<style>body{font-family:sans-serif;background:#0f1a20;color:#f2ead8;margin:2em;line-height:1.4}"
    "h1{font-size:1.3em;color:#2ee6d6}</style></head><body><h1>This link does not open the pads</h1>"
    "<p>Scan the code in the player&#8217;s REMOTE panel (Link&#8230;) with this phone&#8217;s camera. "
    "A new link replaces the old one.</p></body></html>";
constexpr auto refusedPolicy = "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
                               "frame-ancestors 'none'";
// The hundredth request is the last on a connection: its answer goes out with keep-alive off and
// the socket is closed after it.
constexpr int mostRequestsPerConnection = 100;

// How a quiet stream's device is asked whether it is still there: after probeIdleSeconds
// without a word, every probeIntervalSeconds, given up after probesMissed unanswered.
constexpr int probeIdleSeconds = 4;
constexpr int probeIntervalSeconds = 2;
constexpr int probesMissed = 3;
static_assert (probeIdleSeconds + probeIntervalSeconds * probesMissed == RemoteServer::deadPeerSeconds);

// An integer option of the TCP level, in the form Asio sets options (it passes it to each
// system as that system wants it).
struct TcpOption
{
    int which;
    int value;

    template <typename Protocol> int level (const Protocol&) const { return IPPROTO_TCP; }
    template <typename Protocol> int name (const Protocol&) const { return which; }
    template <typename Protocol> const int* data (const Protocol&) const { return &value; }
    template <typename Protocol> size_t size (const Protocol&) const { return sizeof value; }
};

// A stream's phone that leaves the Wi-Fi says nothing: the system is to notice within about
// deadPeerSeconds, whether the stream is quiet (keepalive probes) or has sent what is never
// acknowledged (the user timeout). Each system has the options it has; a refused one leaves
// the others, and the stream is still dropped by writeSeconds once its buffers fill.
void watchForDeadPeer (tcp::socket& socket)
{
    beast::error_code ignored;
    socket.set_option (net::socket_base::keep_alive (true), ignored);
#if defined(TCP_KEEPIDLE)
    socket.set_option (TcpOption { TCP_KEEPIDLE, probeIdleSeconds }, ignored);
#elif defined(TCP_KEEPALIVE) // macOS's name for it
    socket.set_option (TcpOption { TCP_KEEPALIVE, probeIdleSeconds }, ignored);
#endif
#if defined(TCP_KEEPINTVL)
    socket.set_option (TcpOption { TCP_KEEPINTVL, probeIntervalSeconds }, ignored);
#endif
#if defined(TCP_KEEPCNT)
    socket.set_option (TcpOption { TCP_KEEPCNT, probesMissed }, ignored);
#endif
#if defined(TCP_USER_TIMEOUT)
    socket.set_option (TcpOption { TCP_USER_TIMEOUT, RemoteServer::deadPeerSeconds * 1000 }, ignored);
#elif defined(TCP_MAXRT) // Windows: the same bound on retransmission, in seconds
    socket.set_option (TcpOption { TCP_MAXRT, RemoteServer::deadPeerSeconds }, ignored);
#endif
}

class Session;

// What the connections share; touched on the server's thread only, but for `streams`.
struct Hub
{
    Hub (RemoteShow& s, RemoteServer::Page p, std::atomic<int>& n, const RemoteToken& t)
        : show (s), page (p), streams (n), token (std::make_shared<const RemoteToken> (t))
    {
    }

    RemoteShow& show;
    RemoteServer::Page page;
    std::atomic<int>& streams;
    std::shared_ptr<const RemoteToken> token;
    std::shared_ptr<const std::string> latest = std::make_shared<const std::string> ("{}");
    std::vector<std::weak_ptr<Session>> following;
    int connections = 0;
    std::map<net::ip::address, int> connectionsByAddress;

    int connectionsFrom (const net::ip::address& address) const
    {
        const auto found = connectionsByAddress.find (address);
        return found == connectionsByAddress.end() ? 0 : found->second;
    }
};

// One connection: requests and answers, until it asks for the events; from then on a stream
// of the latest state, an "alive" event when nothing changed for aliveSeconds (a comment line
// would not reach the page's script), and a watch on the socket for the page going away.
class Session : public std::enable_shared_from_this<Session>
{
public:
    Session (tcp::socket socket, Hub& hubIn, const net::ip::address& fromIn)
        : stream (std::move (socket)), hub (hubIn), from (fromIn)
    {
        ++hub.connections;
        ++hub.connectionsByAddress[from];
    }

    ~Session()
    {
        --hub.connections;
        if (--hub.connectionsByAddress[from] == 0)
            hub.connectionsByAddress.erase (from);
        if (streaming)
            hub.streams.fetch_sub (1);
    }

    void start() { readRequest(); }

    // A new state for the page, when it follows.
    void offer (const std::shared_ptr<const std::string>& state)
    {
        pending = state;
        writeNext();
    }

    // Twice a second: keeps a quiet page told the player is there, and drops a page that
    // has taken nothing for writeSeconds.
    void tick (Clock::time_point now)
    {
        // Closing makes the stuck write and the waiting read end, and their handlers then release
        // the session.
        if (writing && now - writeStarted > std::chrono::seconds (RemoteServer::writeSeconds))
            close();
        else if (! writing && now - lastWrite >= std::chrono::seconds (RemoteServer::aliveSeconds))
            send ("event: alive\ndata: 1\n\n");
    }

    // May run more than once for a session, as the read and write handlers both call it; the error
    // codes keep a repeated close from throwing.
    void close()
    {
        beast::error_code ignored;
        stream.socket().shutdown (tcp::socket::shutdown_both, ignored);
        stream.socket().close (ignored);
    }

private:
    void readRequest()
    {
        // A parser handles one message only, so each request gets a new one. The buffer stays, as
        // it may already hold the start of the next request.
        parser.emplace();
        parser->header_limit (RemoteServer::mostHeaderBytes);
        parser->body_limit (RemoteServer::mostBodyBytes);
        // One deadline covers the whole read, so a client sending a byte now and then does not
        // extend it.
        stream.expires_after (std::chrono::seconds (RemoteServer::requestSeconds));
        http::async_read (stream, buffer, *parser, [self = shared_from_this()] (beast::error_code ec, size_t) {
            self->onRequest (ec);
        });
    }

    void onRequest (beast::error_code ec)
    {
        if (ec == http::error::header_limit)
            return answer (http::status::request_header_fields_too_large);
        if (ec == http::error::body_limit)
            return answer (http::status::payload_too_large);
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted)
            return close();
        if (ec)
            return answer (http::status::bad_request);

        const auto& request = parser->get();
        const auto method = request.method_string();
        const auto target = request.target();
        const auto route = RemoteRoute::of ({ method.data(), method.size() }, { target.data(), target.size() }, *hub.token);
        keepAlive = request.keep_alive() && ++requests < mostRequestsPerConnection;
        using Kind = RemoteRoute::Kind;
        switch (route.kind)
        {
            case Kind::forbidden: return answer (http::status::forbidden, "text/html; charset=utf-8", refusedPage);
            case Kind::notFound: return answer (http::status::not_found);
            case Kind::wrongMethod: return answer (http::status::method_not_allowed);
            case Kind::toPage: return answer (http::status::moved_permanently, {}, {}, "/" + hub.token->text() + "/");
            case Kind::page: return answer (http::status::ok, "text/html; charset=utf-8", hub.page.html);
            case Kind::logo: return answer (http::status::ok, "image/png", hub.page.logoPng);
            case Kind::state: return answer (http::status::ok, "application/json", *hub.latest);
            case Kind::events: return follow();
            case Kind::fire: hub.show.remoteFire (route.page, route.pad); return answer (http::status::no_content);
            case Kind::showPage: hub.show.remotePage (route.page); return answer (http::status::no_content);
            case Kind::stopAll: hub.show.remoteStopAll(); return answer (http::status::no_content);
            case Kind::fadeAll: hub.show.remoteFadeAll(); return answer (http::status::no_content);
        }
    }

    void answer (http::status status, std::string_view type = {}, std::string_view body = {}, const std::string& location = {})
    {
        // A refusal ends the connection: a client refused again and again, scanning or polling
        // without the token, must not keep a place the phones need.
        if (static_cast<unsigned> (status) >= 400)
            keepAlive = false;
        auto response = std::make_shared<http::response<http::string_body>> (status, 11);
        response->set (http::field::server, "QN Vorrel");
        response->set (http::field::cache_control, "no-store");
        response->set ("X-Content-Type-Options", "nosniff");
        response->set ("Referrer-Policy", "no-referrer");
        if (! type.empty())
            response->set (http::field::content_type, { type.data(), type.size() });
        if (type.substr (0, 9) == "text/html")
            response->set ("Content-Security-Policy", status == http::status::ok ? pagePolicy : refusedPolicy);
        if (! location.empty())
            response->set (http::field::location, location);
        response->body().assign (body.data(), body.size());
        response->keep_alive (keepAlive);
        response->prepare_payload();
        stream.expires_after (std::chrono::seconds (RemoteServer::writeSeconds));
        http::async_write (stream, *response, [self = shared_from_this(), response] (beast::error_code ec, size_t) {
            if (ec || ! self->keepAlive)
                return self->close();
            self->readRequest();
        });
    }

    void follow()
    {
        if (hub.streams.load() >= RemoteServer::mostClients)
            return answer (http::status::service_unavailable);
        hub.streams.fetch_add (1);
        streaming = true;
        hub.following.push_back (weak_from_this());
        // From here the stream keeps its own time (tick); the parser's timer is not used.
        stream.expires_never();
        watchForDeadPeer (stream.socket());
        watchForClose();
        pending = hub.latest;
        send ("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
              "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\nretry: 1000\n\n");
    }

    // A page sends nothing on its stream: anything read, or the end, means it is gone.
    void watchForClose()
    {
        stream.socket().async_read_some (net::buffer (discard), [self = shared_from_this()] (beast::error_code, size_t) {
            self->close();
        });
    }

    void writeNext()
    {
        // Compares pointers, not text, so one state object is not sent twice in a row. If B and C
        // are offered while A is being written, C replaces B in pending and B is never sent: a
        // slow page skips states and no queue grows.
        if (! streaming || writing || pending == nullptr || pending == sent)
            return;
        sent = pending;
        send ("data: " + *sent + "\n\n");
    }

    void send (std::string text)
    {
        // Must stay unchanged until the write completes, since the buffer only points into it.
        // Callers therefore make sure that writing is false first.
        outgoing = std::move (text);
        writing = true;
        writeStarted = Clock::now();
        net::async_write (stream.socket(), net::buffer (outgoing), [self = shared_from_this()] (beast::error_code ec, size_t) {
            self->writing = false;
            self->lastWrite = Clock::now();
            if (ec)
                return self->close();
            self->writeNext();
        });
    }

    beast::tcp_stream stream;
    Hub& hub;
    const net::ip::address from;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    bool keepAlive = false;
    int requests = 0;

    bool streaming = false;
    bool writing = false;
    std::string outgoing;
    std::shared_ptr<const std::string> pending, sent;
    Clock::time_point writeStarted, lastWrite;
    char discard[64] {};
};
} // namespace

struct RemoteServer::Running
{
    Running (RemoteShow& show, Page page, std::atomic<int>& streams, const RemoteToken& token)
        : hub (show, page, streams, token)
    {
    }

    void accept()
    {
        acceptor.async_accept ([this] (beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted)
                return;
            if (! ec)
            {
                beast::error_code unknown;
                const auto from = socket.remote_endpoint (unknown).address();
                if (unknown || hub.connections >= mostConnections || hub.connectionsFrom (from) >= mostConnectionsPerAddress)
                {
                    beast::error_code ignored;
                    socket.close (ignored);
                }
                else
                {
                    socket.set_option (tcp::no_delay (true), ec);
                    std::make_shared<Session> (std::move (socket), hub, from)->start();
                }
                return accept();
            }
            // Out of descriptors, say: try again shortly rather than spin.
            pause.expires_after (std::chrono::milliseconds (50));
            pause.async_wait ([this] (beast::error_code waited) {
                if (! waited)
                    accept();
            });
        });
    }

    void tick()
    {
        // Each wait arms the next. A cancelled wait returns early and ends the chain.
        ticker.expires_after (std::chrono::milliseconds (500));
        ticker.async_wait ([this] (beast::error_code ec) {
            if (ec)
                return;
            const auto now = Clock::now();
            forEachFollower ([now] (Session& s) { s.tick (now); });
            tick();
        });
    }

    template <typename Action>
    void forEachFollower (Action&& action)
    {
        auto& following = hub.following;
        // Expired entries go before the loop, so the list does not grow as pages come and go.
        following.erase (std::remove_if (following.begin(), following.end(), [] (const auto& w) { return w.expired(); }),
                         following.end());
        for (const auto& weak : following)
            if (const auto session = weak.lock())
                action (*session);
    }

    // The hub outlives the context, whose end ends the connections that count on it.
    Hub hub;
    // The hint of 1 tells Asio that a single thread runs the context; handlers therefore never
    // overlap.
    net::io_context io { 1 };
    tcp::acceptor acceptor { io };
    net::steady_timer ticker { io }, pause { io };
    std::thread thread;
};

RemoteServer::RemoteServer (RemoteShow& s, Page p) : show (s), page (p) {}

RemoteServer::~RemoteServer()
{
    stop();
}

RemoteServer::Status RemoteServer::start (int wantedPort, bool fromNetwork, const RemoteToken& token)
{
    stop();
    auto next = std::make_unique<Running> (show, page, streams, token);
    // Set directly, as the thread does not exist yet. A state published while the server was
    // stopped is thus there for the first page.
    next->hub.latest = std::make_shared<const std::string> (published.empty() ? "{}" : published);
    const auto address = fromNetwork ? net::ip::address_v4::any() : net::ip::address_v4::loopback();
    beast::error_code ec;
    int port = 0;
    // From 8765 this tries 8765 to 8784; from 65530 it ends at 65535, before the port number would
    // wrap around.
    for (int tried = 0; tried < portsTried && wantedPort + tried <= 65535; ++tried)
    {
        auto& acceptor = next->acceptor;
        // An earlier try may have left the acceptor open, and open fails on one that already is.
        acceptor.close (ec);
        const tcp::endpoint endpoint (address, (unsigned short) (wantedPort + tried));
        acceptor.open (endpoint.protocol(), ec);
        // No port is involved yet, so another number would not help.
        if (ec)
            break;
        acceptor.set_option (net::socket_base::reuse_address (true), ec);
        acceptor.bind (endpoint, ec);
        if (ec)
            continue;
        acceptor.listen (mostConnections, ec);
        if (! ec)
        {
            port = acceptor.local_endpoint (ec).port();
            break;
        }
    }
    if (port == 0)
    {
        state = { false, 0, fromNetwork,
                  "No free port from " + std::to_string (wantedPort) + " to " + std::to_string (wantedPort + portsTried - 1) };
        return state;
    }
    running = std::move (next);
    // Both give the context work before its thread starts; without any, run would return at once.
    running->accept();
    running->tick();
    running->thread = std::thread ([io = &running->io] { io->run(); });
    state = { true, port, fromNetwork,
              port == wantedPort ? std::string ("Listening") : "Port " + std::to_string (wantedPort) + " was taken" };
    return state;
}

void RemoteServer::stop()
{
    if (running == nullptr)
        return;
    // Makes run return without working through the queued handlers; join then waits for one in
    // progress. Running can go only after that, as the handlers use it through plain pointers.
    running->io.stop();
    running->thread.join();
    // The connections end with the handlers that hold them, as the context goes.
    running.reset();
    state = {};
}

void RemoteServer::setToken (const RemoteToken& token)
{
    if (running == nullptr)
        return;
    // Followers are closed because a stream is checked against the token only when it opens. Other
    // open connections meet the new token at their next request.
    net::post (running->io, [r = running.get(), next = std::make_shared<const RemoteToken> (token)] {
        r->hub.token = next;
        r->forEachFollower ([] (Session& s) { s.close(); });
    });
}

void RemoteServer::publish (std::string json)
{
    if (json == published)
        return;
    // Kept even when the server is stopped, for the next start to hand on.
    published = std::move (json);
    if (running == nullptr)
        return;
    // All followers share one immutable string, so a publish copies the text once, however many
    // pages are open.
    net::post (running->io, [r = running.get(), state = std::make_shared<const std::string> (published)] {
        r->hub.latest = state;
        r->forEachFollower ([&state] (Session& s) { s.offer (state); });
    });
}
} // namespace qn
