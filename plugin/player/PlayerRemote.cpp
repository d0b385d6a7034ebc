#include "plugin/player/PlayerRemote.h"

#include <BinaryData.h>

#include <cmath>

#include "engine/remote/JsonText.h"
#include "plugin/player/PadsProcessor.h"

namespace qn
{
namespace
{
RemoteServer::Page builtInPage()
{
    // Each part is a pointer with its size, since an image may hold zero bytes and cannot be
    // measured as a string.
    return { { BinaryData::index_html, (size_t) BinaryData::index_htmlSize },
             { BinaryData::logo_png, (size_t) BinaryData::logo_pngSize } };
}

// Fine enough for a bar and a clock, coarse enough that a playing pad changes the state a few
// dozen times a second, not at every look.
double rounded (double value, double step)
{
    return std::round (value / step) * step;
}

// Times go up to the step, never down: the page shows whole seconds rounded up as the window
// does, and 5.01 s sent as 5.0 would read 0:05 where the window reads 0:06.
double roundedUp (double value, double step)
{
    return std::ceil (value / step - 1.0e-9) * step;
}
} // namespace

PlayerRemote::PlayerRemote (PadsProcessor& p) : proc (p), token (RemoteToken::fresh()), server (*this, builtInPage()) {}

PlayerRemote::~PlayerRemote()
{
    // The server calls back into this object, so it is stopped while the members are still alive,
    // and the timer before it so that no tick publishes in between.
    stopTimer();
    server.stop();
}

void PlayerRemote::setSettings (const Settings& next)
{
    // Compared before `chosen` is overwritten, or a change could never be seen.
    const auto changed = ! (next == chosen);
    chosen = next;
    if (! chosen.on || ! token.has_value())
    {
        stopTimer();
        server.stop();
        return;
    }
    // The same settings given again leave a listening server alone, but try again one that is not
    // listening.
    if (changed || ! server.status().listening)
    {
        // Published before the start, so that a state is there before the first page can ask for
        // it.
        server.publish (stateJson().toStdString());
        server.start (chosen.port, chosen.fromNetwork, *token);
        startTimer (30);
    }
}

juce::String PlayerRemote::address() const
{
    const auto& status = server.status();
    if (! status.listening || ! token.has_value())
        return {};
    // Host and port follow the server's status, which tells what it is listening on, rather than
    // the settings asked for.
    const auto host = status.fromNetwork ? juce::IPAddress::getLocalAddress().toString() : juce::String ("127.0.0.1");
    return "http://" + host + ":" + juce::String (status.port) + "/" + juce::String (token->text()) + "/";
}

void PlayerRemote::newToken()
{
    // When no new token can be had, the old one stays in force.
    if (auto fresh = RemoteToken::fresh())
    {
        token = std::move (fresh);
        server.setToken (*token);
    }
}

juce::String PlayerRemote::stateJson() const
{
    juce::Array<juce::var> pads;
    const auto firstPad = proc.show().pages().firstPad();
    for (int place = 0; place < padsPerPage; ++place)
    {
        const auto view = proc.show().padView (firstPad + place);
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("state", view.stateWord());
        // The label in place of the file's name, as the tile shows it.
        entry->setProperty ("name", view.shownName());
        entry->setProperty ("colour", view.colour);
        // In its last seconds: the page flashes the tile, as the window does.
        entry->setProperty ("ending", view.ending);
        const auto progress = view.loading >= 0.0f ? (double) view.loading : view.playing ? (double) view.progress : 0.0;
        entry->setProperty ("progress", rounded (progress, 0.005));
        entry->setProperty ("remaining", view.playing ? roundedUp (view.secondsLeft(), 0.1) : 0.0);
        entry->setProperty ("length", view.missing ? 0.0 : roundedUp (view.seconds, 0.1));
        pads.add (juce::var (entry));
    }
    juce::Array<juce::var> pages;
    for (int page = 0; page < numPages; ++page)
    {
        auto* tab = new juce::DynamicObject();
        // Empty for a page not named: the page shows its number, which fits a phone's tab.
        tab->setProperty ("name", proc.show().pages().givenName (page));
        tab->setProperty ("sounding", proc.show().pageSounds (page));
        pages.add (juce::var (tab));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("name", proc.getName());
    // 1 to 8, as the tabs are numbered.
    root->setProperty ("page", proc.show().pages().current() + 1);
    root->setProperty ("pages", pages);
    root->setProperty ("trigger", proc.triggerActive());
    root->setProperty ("pads", pads);
    // Not the framework's writer: file names may hold control characters it writes as no
    // browser reads them.
    return jsonText (juce::var (root));
}

void PlayerRemote::remoteFire (int page, int pad)
{
    proc.commands().send (ShowCommand::fire ((page < 0 ? proc.show().pages().current() : page) * padsPerPage + pad));
}

void PlayerRemote::remotePage (int page)
{
    proc.commands().send (ShowCommand::page (page));
}

void PlayerRemote::remoteStopAll()
{
    proc.commands().send (ShowCommand::stopAll());
}

void PlayerRemote::remoteFadeAll()
{
    proc.commands().send (ShowCommand::fadeAll());
}

void PlayerRemote::timerCallback()
{
    server.publish (stateJson().toStdString());
}
} // namespace qn
