// Bytes as anyone who can reach the remote page's port may send them: parsed by Beast with the
// server's limits, then routed as the server routes them. Whatever they hold, nothing but the
// exact token opens anything, a fire names a pad from 1 to 16, and a page is one of 1 to 8.
#include <boost/beast/http.hpp>

#include <cstdlib>
#include <string_view>

#include "engine/remote/RemoteRoute.h"
#include "engine/remote/RemoteServer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
namespace http = boost::beast::http;

const qn::RemoteToken& token()
{
    static const auto made = *qn::RemoteToken::fromText ("0123456789abcdef0123456789abcdef");
    return made;
}

void check (std::string_view method, std::string_view target)
{
    const auto route = qn::RemoteRoute::of (method, target, token());
    const auto path = target.substr (0, target.find ('?'));
    const auto prefix = "/" + token().text();
    const auto opened = route.kind != qn::RemoteRoute::Kind::forbidden;
    const auto exact = path.substr (0, prefix.size()) == prefix && (path.size() == prefix.size() || path[prefix.size()] == '/');
    if (opened != exact)
        std::abort();
    if ((route.kind == qn::RemoteRoute::Kind::fire) != (route.pad >= 0) || route.pad > 15)
        std::abort();
    const auto paged = route.kind == qn::RemoteRoute::Kind::fire || route.kind == qn::RemoteRoute::Kind::showPage;
    if (route.page > 7 || route.page < -1 || (! paged && route.page != -1)
        || (route.kind == qn::RemoteRoute::Kind::showPage && route.page < 0))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view bytes (reinterpret_cast<const char*> (data), size);
    // The route alone: the first line's two words, however they came.
    const auto space = bytes.find (' ');
    check (bytes.substr (0, space), space == std::string_view::npos ? std::string_view() : bytes.substr (space + 1));

    // The whole request as the server's parser takes it.
    http::request_parser<http::string_body> parser;
    parser.header_limit (qn::RemoteServer::mostHeaderBytes);
    parser.body_limit (qn::RemoteServer::mostBodyBytes);
    parser.eager (true);
    boost::beast::error_code ec;
    parser.put (boost::asio::buffer (data, size), ec);
    if (! ec && parser.is_header_done())
    {
        const auto& request = parser.get();
        const auto method = request.method_string();
        const auto target = request.target();
        check ({ method.data(), method.size() }, { target.data(), target.size() });
    }
    return 0;
}
