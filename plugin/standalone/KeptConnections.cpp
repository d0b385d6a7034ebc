#include "plugin/standalone/KeptConnections.h"

#include <algorithm>

namespace qn
{
KeptConnections KeptConnections::fromText (const juce::String& text)
{
    KeptConnections result;
    for (const auto& line : juce::StringArray::fromLines (text))
    {
        const auto ours = line.upToFirstOccurrenceOf ("\t", false, false);
        const auto other = line.fromFirstOccurrenceOf ("\t", false, false);
        if (line.containsChar ('\t') && ours.isNotEmpty() && other.isNotEmpty() && ! other.containsChar ('\t'))
            result.kept.push_back ({ ours, other });
    }
    return result;
}

juce::String KeptConnections::toText() const
{
    juce::StringArray lines;
    for (const auto& c : kept)
        lines.add (c.ours + "\t" + c.other);
    return lines.joinIntoString ("\n");
}

void KeptConnections::ended (const Connection& connection, double atMs)
{
    endings.push_back ({ connection, atMs });
}

void KeptConnections::clientLeft (const juce::String& client, double atMs)
{
    leavings.push_back ({ client, atMs });
}

void KeptConnections::serverLost()
{
    endings.clear();
    leavings.clear();
}

bool KeptConnections::endsPending (const Connection& c) const
{
    return std::any_of (endings.begin(), endings.end(), [&c] (const Ending& e) { return e.connection == c; });
}

// An ending a moment old is judged: its other client left about then, or it was undone by hand.
void KeptConnections::settle (double nowMs)
{
    for (auto e = endings.begin(); e != endings.end();)
    {
        if (nowMs - e->atMs < settleMs)
        {
            ++e;
            continue;
        }
        const auto client = e->connection.other.upToFirstOccurrenceOf (":", false, false);
        const auto left = std::any_of (leavings.begin(), leavings.end(), [&] (const Leaving& l)
                                       { return l.client == client && std::abs (l.atMs - e->atMs) < settleMs; });
        if (! left)
            kept.erase (std::remove (kept.begin(), kept.end(), e->connection), kept.end());
        e = endings.erase (e);
    }
    leavings.erase (std::remove_if (leavings.begin(), leavings.end(), [nowMs] (const Leaving& l) { return nowMs - l.atMs > 4 * settleMs; }),
                    leavings.end());
}

std::vector<KeptConnections::Connection> KeptConnections::look (const std::vector<Connection>& connectedNow,
                                                                const std::function<bool (const juce::String&)>& exists,
                                                                double nowMs)
{
    settle (nowMs);
    for (const auto& c : connectedNow)
        if (std::find (kept.begin(), kept.end(), c) == kept.end())
            kept.push_back (c);

    std::vector<Connection> toMake;
    for (const auto& c : kept)
        if (std::find (connectedNow.begin(), connectedNow.end(), c) == connectedNow.end() && ! endsPending (c)
            && exists (c.other))
            toMake.push_back (c);
    return toMake;
}
} // namespace qn
