#include "HttpProbe.h"

#if defined(_WIN32)
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netinet/in.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace qn::test
{
namespace
{
#if defined(_WIN32)
// Winsock wants to be started once per process; a second start only counts.
[[maybe_unused]] const bool socketsStarted = [] {
    WSADATA data {};
    return ::WSAStartup (MAKEWORD (2, 2), &data) == 0;
}();
constexpr int closeOnExec = 0;
int closeSocket (int fd) { return ::closesocket ((SOCKET) fd); }
int sendSome (int fd, const char* data, size_t size) { return ::send ((SOCKET) fd, data, (int) size, 0); }
int pollSockets (pollfd* fds, unsigned long count, int ms) { return ::WSAPoll (fds, count, ms); }
#else
constexpr int closeOnExec = SOCK_CLOEXEC;
int closeSocket (int fd) { return ::close (fd); }
int pollSockets (pollfd* fds, nfds_t count, int ms) { return ::poll (fds, count, ms); }
ssize_t sendSome (int fd, const char* data, size_t size) { return ::send (fd, data, size, MSG_NOSIGNAL); }
#endif
} // namespace

HttpProbe::HttpProbe (int port, int receiveBuffer, const char* from)
{
    fd = (int) ::socket (AF_INET, SOCK_STREAM | closeOnExec, 0);
    if (fd >= 0 && receiveBuffer > 0)
        ::setsockopt (fd, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*> (&receiveBuffer), sizeof receiveBuffer);
    if (fd >= 0 && from != nullptr)
    {
        sockaddr_in at {};
        at.sin_family = AF_INET;
        if (::inet_pton (AF_INET, from, &at.sin_addr) != 1 || ::bind (fd, reinterpret_cast<const sockaddr*> (&at), sizeof at) != 0)
        {
            closeSocket (fd);
            fd = -1;
        }
    }
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons ((uint16_t) port);
    to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    if (fd >= 0 && ::connect (fd, reinterpret_cast<const sockaddr*> (&to), sizeof to) != 0)
    {
        closeSocket (fd);
        fd = -1;
    }
}

HttpProbe::~HttpProbe()
{
    if (fd >= 0)
        closeSocket (fd);
}

int HttpProbe::localPort() const
{
    sockaddr_in at {};
    socklen_t size = sizeof at;
    if (fd < 0 || ::getsockname (fd, reinterpret_cast<sockaddr*> (&at), &size) != 0)
        return 0;
    return ntohs (at.sin_port);
}

bool HttpProbe::send (std::string_view bytes)
{
    while (! bytes.empty())
    {
        const auto sent = sendSome (fd, bytes.data(), bytes.size());
        if (sent <= 0)
            return false;
        bytes.remove_prefix ((size_t) sent);
    }
    return true;
}

std::string HttpProbe::read (int ms, std::string_view until)
{
    std::string received;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    while (until.empty() || received.find (until) == std::string::npos)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (giveUp - std::chrono::steady_clock::now()).count();
        pollfd wait { (decltype (pollfd::fd)) fd, POLLIN, 0 };
        if (left <= 0 || pollSockets (&wait, 1, (int) left) <= 0)
            break;
        char chunk[4096];
        const auto got = ::recv (fd, chunk, (int) sizeof chunk, 0);
        if (got <= 0)
            break;
        received.append (chunk, (size_t) got);
    }
    return received;
}

bool HttpProbe::closedWithin (int ms)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (giveUp - std::chrono::steady_clock::now()).count();
        pollfd wait { (decltype (pollfd::fd)) fd, POLLIN, 0 };
        if (left <= 0 || pollSockets (&wait, 1, (int) left) <= 0)
            return false;
        char chunk[4096];
        const auto got = ::recv (fd, chunk, (int) sizeof chunk, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
}

int statusOf (const std::string& response)
{
    // "HTTP/1.1 " takes 9 characters and the status 3 more, so anything shorter than 12 has no
    // full status.
    if (response.rfind ("HTTP/1.1 ", 0) != 0 || response.size() < 12)
        return 0;
    return std::atoi (response.substr (9, 3).c_str());
}

std::string bodyOf (const std::string& response)
{
    const auto end = response.find ("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr (end + 4);
}

std::string askOnce (int port, const std::string& request, int ms)
{
    HttpProbe probe (port);
    if (! probe.connected())
        return {};
    // A server may answer and close before taking all of a large request: read regardless.
    probe.send (request);
    auto response = probe.read (ms, "\r\n\r\n");
    const auto headersEnd = response.find ("\r\n\r\n");
    if (headersEnd == std::string::npos)
        return response;
    std::string lower (response.substr (0, headersEnd));
    std::transform (lower.begin(), lower.end(), lower.begin(), [] (char c) { return (char) std::tolower ((unsigned char) c); });
    const auto field = lower.find ("\r\ncontent-length:");
    // The 17 skips the line break and "content-length:", and atoll passes over the space that
    // follows. Without the field the length is 0 and nothing more is awaited.
    const auto length = field == std::string::npos ? size_t { 0 } : (size_t) std::atoll (lower.c_str() + field + 17);
    while (response.size() < headersEnd + 4 + length)
    {
        const auto more = probe.read (ms);
        if (more.empty())
            break;
        response += more;
    }
    return response;
}
} // namespace qn::test
