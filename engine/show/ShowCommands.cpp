#include "engine/show/ShowCommands.h"

#include <cmath>

namespace qn
{
ShowCommands::ShowCommands (Voices& v, ClickMeasurement& m, PadSettings& s, Pages& p)
    : voices (v), measurement (m), settings (s), pages (p)
{
    for (auto& level : levels)
        level.store (std::nanf (""));
}

ShowCommands::~ShowCommands()
{
    cancelPendingUpdate();
}

void ShowCommands::send (const ShowCommand& command)
{
    using Kind = ShowCommand::Kind;
    const auto forPad = command.kind == Kind::fire || command.kind == Kind::stop || command.kind == Kind::level;
    if (forPad && (unsigned) command.pad >= (unsigned) numPads)
        return;
    switch (command.kind)
    {
        case Kind::fire: voices.fire (command.pad); break;
        case Kind::stop: voices.stop (command.pad); break;
        case Kind::stopAll: voices.requestStopAll(); break;
        case Kind::fadeAll: voices.requestFadeAll(); break;
        case Kind::measure: measurement.request(); break;
        case Kind::page: pages.select (command.pad); break;
        case Kind::pageStep: pages.step (command.pad); break;
        case Kind::level:
            levels[(size_t) command.pad].store (command.db);
            triggerAsyncUpdate();
            break;
    }
}

void ShowCommands::handleAsyncUpdate()
{
    for (int pad = 0; pad < numPads; ++pad)
        if (const auto db = levels[(size_t) pad].exchange (std::nanf ("")); ! std::isnan (db))
            settings.setLevel (pad, db);
}
} // namespace qn
