/*
 * Maps a request's method and target to a route without side effects. The token is checked before
 * anything else, so a caller without it gets the same answer for every path and method.
 */
#include "engine/remote/RemoteRoute.h"

namespace qn
{
namespace
{
using Kind = RemoteRoute::Kind;

// Pads are numbered 1 to 16 in addresses, as on the tiles; no signs, spaces or leading zeros.
int padFromText (std::string_view text)
{
    // A first digit of 1 to 9 rules out "0", "07" and "+3" at once.
    if (text.empty() || text.size() > 2 || text[0] < '1' || text[0] > '9')
        return -1;
    int number = 0;
    for (const auto c : text)
    {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    // "16" builds up as 1, then 16, and gives pad 15; "17" gives -1.
    return number <= 16 ? number - 1 : -1;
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
    // Without a second slash, the whole remainder is compared as the token.
    if (! token.matches (target.substr (0, slash)))
        return {};

    const auto get = method == "GET";
    const auto post = method == "POST";
    // The method is judged after the path is known, so GET on fire/3 is wrongMethod, while fire/17
    // is notFound under either method.
    const auto asked = [&] (bool rightMethod, Kind kind, int pad = -1) {
        return rightMethod ? RemoteRoute { kind, pad } : RemoteRoute { Kind::wrongMethod, -1 };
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
        if (const auto pad = padFromText (rest.substr (5)); pad >= 0)
            return asked (post, Kind::fire, pad);
    return { Kind::notFound, -1 };
}
} // namespace qn
