#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "engine/remote/RemoteToken.h"

namespace qn
{
// What the remote server asks of the player: the same requests a click makes. Called on the
// server's thread; each must return at once, never waiting on the audio thread.
class RemoteShow
{
public:
    virtual ~RemoteShow() = default;
    // A pad is its place (0 to 15) on `page` (0 to 7), or on the page shown for a page of -1.
    virtual void remoteFire (int page, int pad) = 0;
    virtual void remotePage (int page) = 0;
    virtual void remoteStopAll() = 0;
    virtual void remoteFadeAll() = 0;
};

// The remote page's HTTP server: one thread of its own, on which Boost.Beast parses requests
// and Asio keeps every connection, so that a slow or dead client holds up nothing but its own
// socket. The addresses are RemoteRoute's; every answer carries no-store and nosniff, the page
// a Content-Security-Policy that lets it reach nothing but this server. Limits: a request must
// arrive whole within requestSeconds, with headers and body within their limits; a refusal
// (any answer from 400 up) ends its connection; at most mostClients pages follow the state at
// once (a ninth gets 503), and mostConnections sockets are open, mostConnectionsPerAddress of
// them from any one address (more are closed as they come); a page that takes nothing for
// writeSeconds is dropped, and one whose device left the network within about deadPeerSeconds.
// Message thread: everything public but clients().
class RemoteServer
{
public:
    static constexpr int defaultPort = 8765;
    // A taken port is followed by the next ones, up to this many.
    static constexpr int portsTried = 20;
    static constexpr int mostClients = 8;
    static constexpr int mostConnections = 24;
    // Enough for one computer to open every page and still tap (a browser keeps six at most
    // to a server), few enough that one device scanning or polling leaves room for the phones.
    static constexpr int mostConnectionsPerAddress = 12;
    static constexpr int requestSeconds = 5;
    static constexpr int mostHeaderBytes = 4096;
    static constexpr int mostBodyBytes = 1024;
    static constexpr int writeSeconds = 5;
    // A page hears from the server at least this often, so that it can tell a player gone.
    static constexpr int aliveSeconds = 2;
    // A page's device gone without a word (out of the Wi-Fi, switched off): the system gives
    // up on its stream after about this long, where it would otherwise retry for a quarter of
    // an hour, holding a place.
    static constexpr int deadPeerSeconds = 10;

    // What is served, built into the binary.
    struct Page
    {
        std::string_view html;
        std::string_view logoPng;
    };

    struct Status
    {
        bool listening = false;
        int port = 0;
        bool fromNetwork = false;
        std::string text;
    };

    RemoteServer (RemoteShow& show, Page page);
    ~RemoteServer();

    // Listens on 127.0.0.1 (every interface when `fromNetwork`) from `wantedPort` on, or the
    // next free port, with `token`; stops first if it listened.
    Status start (int wantedPort, bool fromNetwork, const RemoteToken& token);
    // Closes every connection and ends the thread; nothing stays bound.
    void stop();
    const Status& status() const { return state; }
    // Pages opened with the old token are closed, and refused from now on.
    void setToken (const RemoteToken& token);
    // The state the pages show (JSON); sent to every page when it differs from the last.
    void publish (std::string json);

    // Pages following the state now; any thread.
    int clients() const { return streams.load(); }

private:
    struct Running;

    RemoteShow& show;
    Page page;
    Status state;
    std::string published;
    std::atomic<int> streams { 0 };
    std::unique_ptr<Running> running;
};
} // namespace qn
