#pragma once

#include <string_view>

#include "engine/remote/RemoteToken.h"

namespace qn
{
// What a request to the remote server asks for, from its method and target alone. No file is
// ever served: the page and the logo are built in, and every other target is refused.
struct RemoteRoute
{
    enum class Kind
    {
        forbidden,     // no token, or the wrong one: 403, and nothing more is said
        page,          // GET /TOKEN/
        toPage,        // GET /TOKEN: to /TOKEN/, so that the page's relative addresses work
        logo,          // GET /TOKEN/logo.png
        state,         // GET /TOKEN/state
        events,        // GET /TOKEN/events
        fire,          // POST /TOKEN/fire/N, N from 1 to 16, of the page shown, or
                       // POST /TOKEN/page/P/fire/N, of page P (1 to 8)
        showPage,      // POST /TOKEN/page/P
        stopAll,       // POST /TOKEN/stop-all
        fadeAll,       // POST /TOKEN/fade-all
        notFound,      // the right token, no such thing
        wrongMethod    // the right token and a known thing, asked with another method
    };

    Kind kind = Kind::forbidden;
    int pad = -1; // for fire: 0 to 15
    int page = -1; // for fire: 0 to 7, or -1 for the page shown; for showPage: 0 to 7

    // Any thread.
    static RemoteRoute of (std::string_view method, std::string_view target, const RemoteToken& token);
};
} // namespace qn
