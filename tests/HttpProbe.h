#pragma once

#include <string>
#include <string_view>

namespace qn::test
{
// A bare TCP client to 127.0.0.1, for saying to an HTTP server exactly the bytes a test wants,
// well-formed or not, as slowly as it wants. Test thread only.
class HttpProbe
{
public:
    // A `receiveBuffer` in bytes, when given, is set before connecting: a client that reads slowly.
    // `from`, when given, is the address it connects from: any of 127/8 is this machine, and
    // each is another client to the server.
    explicit HttpProbe (int port, int receiveBuffer = 0, const char* from = nullptr);
    ~HttpProbe();
    HttpProbe (const HttpProbe&) = delete;
    HttpProbe& operator= (const HttpProbe&) = delete;

    bool connected() const { return fd >= 0; }
    // The port this end of the connection has, or 0.
    int localPort() const;
    // False once the server has closed the connection.
    bool send (std::string_view bytes);
    // What arrives within `ms`, up to the server's close or, when given, the first `until`.
    std::string read (int ms, std::string_view until = {});
    // Whether the server closes the connection within `ms` (what arrives meanwhile is dropped).
    bool closedWithin (int ms);

private:
    int fd = -1;
};

// The status of an HTTP response ("HTTP/1.1 403 ..." gives 403), or 0.
int statusOf (const std::string& response);
// The body of a complete response (what follows the blank line after the headers).
std::string bodyOf (const std::string& response);
// One request on a connection of its own: the whole response, headers and body.
std::string askOnce (int port, const std::string& request, int ms = 3000);
} // namespace qn::test
