#include "engine/remote/RemoteRoute.h"

namespace qn
{
namespace
{
using Kind = RemoteRoute::Kind;

// Pads are numbered 1 to 16 in addresses, as on the tiles, and pages 1 to 8; no signs, spaces
// or leading zeros. The number less one, or -1.
int numberFromText (std::string_view text, int most)
{
    if (text.empty() || text.size() > 2 || text[0] < '1' || text[0] > '9')
        return -1;
    int number = 0;
    for (const auto c : text)
    {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number <= most ? number - 1 : -1;
}
} // namespace

RemoteRoute RemoteRoute::of (std::string_view method, std::string_view target, const RemoteToken& token)
{
    // The query, if any, plays no part.
    target = target.substr (0, target.find ('?'));
    if (target.empty() || target[0] != '/')
        return {};
    target.remove_prefix (1);
    const auto slash = target.find ('/');
    if (! token.matches (target.substr (0, slash)))
        return {};

    const auto get = method == "GET";
    const auto post = method == "POST";
    const auto asked = [&] (bool rightMethod, Kind kind, int pad = -1, int page = -1) {
        return rightMethod ? RemoteRoute { kind, pad, page } : RemoteRoute { Kind::wrongMethod, -1 };
    };
    if (slash == std::string_view::npos)
        return asked (get, Kind::toPage);
    const auto rest = target.substr (slash + 1);
    if (rest.empty())
        return asked (get, Kind::page);
    if (rest == "logo.png")
        return asked (get, Kind::logo);
    if (rest == "state")
        return asked (get, Kind::state);
    if (rest == "events")
        return asked (get, Kind::events);
    if (rest == "stop-all")
        return asked (post, Kind::stopAll);
    if (rest == "fade-all")
        return asked (post, Kind::fadeAll);
    if (rest.substr (0, 5) == "fire/")
        if (const auto pad = numberFromText (rest.substr (5), 16); pad >= 0)
            return asked (post, Kind::fire, pad);
    if (rest.substr (0, 5) == "page/")
    {
        const auto pageEnd = rest.find ('/', 5);
        const auto page = numberFromText (rest.substr (5, pageEnd == std::string_view::npos ? std::string_view::npos : pageEnd - 5), 8);
        if (page >= 0 && pageEnd == std::string_view::npos)
            return asked (post, Kind::showPage, -1, page);
        if (page >= 0 && rest.substr (pageEnd, 6) == "/fire/")
            if (const auto pad = numberFromText (rest.substr (pageEnd + 6), 16); pad >= 0)
                return asked (post, Kind::fire, pad, page);
    }
    return { Kind::notFound, -1 };
}
} // namespace qn
