#include "engine/control/OscCommands.h"

#include <cmath>

namespace qn
{
namespace
{
constexpr const char* prefix = "/vorrel/";

// "1" to "16", digits only.
int padNumber (const std::string& text)
{
    if (text.empty() || text.size() > 2 || text[0] == '0')
        return -1;
    int number = 0;
    for (const auto c : text)
    {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 16 ? number - 1 : -1;
}

std::optional<float> firstNumber (const OscIncoming& message)
{
    if (message.arguments.empty())
        return std::nullopt;
    const auto& a = message.arguments.front();
    float value = 0.0f;
    if (const auto* f = std::get_if<float> (&a))
        value = *f;
    else if (const auto* i = std::get_if<int32_t> (&a))
        value = (float) *i;
    else
        return std::nullopt;
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

// A button's release: a first argument of 0, 0.0 or false. Controllers send 1 on press and 0 on
// release to the same address; only the press acts, as a note-off or a controller below 64
// does nothing. No argument, or any other, is a press.
bool isRelease (const OscIncoming& message)
{
    if (message.arguments.empty())
        return false;
    const auto& a = message.arguments.front();
    if (const auto* i = std::get_if<int32_t> (&a))
        return *i == 0;
    if (const auto* f = std::get_if<float> (&a))
        return *f == 0.0f;
    if (const auto* tag = std::get_if<char> (&a))
        return *tag == 'F';
    return false;
}
} // namespace

OscCommand readOscCommand (const OscIncoming& message)
{
    const auto& address = message.address;
    if (address.compare (0, std::char_traits<char>::length (prefix), prefix) != 0)
        return {};
    const auto rest = address.substr (std::char_traits<char>::length (prefix));
    OscCommand command;
    if (rest == "stopall")
        command.kind = OscCommand::Kind::stopAll;
    else if (rest == "fadeall")
        command.kind = OscCommand::Kind::fadeAll;
    else if (rest == "measure")
        command.kind = OscCommand::Kind::measure;
    else if (rest == "subscribe")
    {
        if (message.arguments.empty() || ! std::holds_alternative<int32_t> (message.arguments.front()))
            return {};
        const auto port = std::get<int32_t> (message.arguments.front());
        if (port < 1 || port > 65535)
            return {};
        command.kind = OscCommand::Kind::subscribe;
        command.port = port;
    }
    else if (rest.compare (0, 4, "pad/") == 0)
    {
        const auto slash = rest.find ('/', 4);
        if (slash == std::string::npos)
            return {};
        command.pad = padNumber (rest.substr (4, slash - 4));
        const auto verb = rest.substr (slash + 1);
        if (command.pad < 0)
            return {};
        if (verb == "fire")
            command.kind = OscCommand::Kind::fire;
        else if (verb == "stop")
            command.kind = OscCommand::Kind::stop;
        else if (verb == "level")
        {
            const auto db = firstNumber (message);
            if (! db.has_value())
                return {};
            command.kind = OscCommand::Kind::level;
            command.levelDb = *db;
        }
        else
            return {};
    }
    const auto pressed = command.kind == OscCommand::Kind::fire || command.kind == OscCommand::Kind::stop
                         || command.kind == OscCommand::Kind::stopAll || command.kind == OscCommand::Kind::fadeAll
                         || command.kind == OscCommand::Kind::measure;
    if (pressed && isRelease (message))
        return {};
    return command;
}
} // namespace qn
