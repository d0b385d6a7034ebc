#include "engine/control/OscCommands.h"

#include <cmath>

namespace qn
{
namespace
{
constexpr const char* prefix = "/vorrel/";

std::optional<float> firstNumber (const OscIncoming& message);

// "1" to `most`, digits only; the number less one, or -1.
int numberUpTo (const std::string& text, int most)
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
    return number >= 1 && number <= most ? number - 1 : -1;
}

// "N/verb" of a pad's address into the command; false when it asks nothing.
bool readPadVerb (const std::string& rest, const OscIncoming& message, OscCommand& command)
{
    const auto slash = rest.find ('/');
    if (slash == std::string::npos)
        return false;
    command.pad = numberUpTo (rest.substr (0, slash), 16);
    if (command.pad < 0)
        return false;
    const auto verb = rest.substr (slash + 1);
    if (verb == "fire")
        command.kind = OscCommand::Kind::fire;
    else if (verb == "stop")
        command.kind = OscCommand::Kind::stop;
    else if (verb == "level")
    {
        const auto db = firstNumber (message);
        if (! db.has_value())
            return false;
        command.kind = OscCommand::Kind::level;
        command.levelDb = *db;
    }
    else
        return false;
    return true;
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
    else if (rest == "page")
    {
        // A whole number from 1 to 8, sent as an int or a float.
        const auto number = firstNumber (message);
        if (! number.has_value() || *number != std::floor (*number) || *number < 1.0f || *number > 8.0f)
            return {};
        command.kind = OscCommand::Kind::page;
        command.page = (int) *number - 1;
    }
    else if (rest.compare (0, 4, "pad/") == 0)
    {
        if (! readPadVerb (rest.substr (4), message, command))
            return {};
    }
    else if (rest.compare (0, 5, "page/") == 0)
    {
        const auto slash = rest.find ('/', 5);
        if (slash == std::string::npos || rest.compare (slash, 5, "/pad/") != 0)
            return {};
        command.page = numberUpTo (rest.substr (5, slash - 5), 8);
        if (command.page < 0 || ! readPadVerb (rest.substr (slash + 5), message, command))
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
