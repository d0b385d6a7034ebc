#pragma once

#include <string>

namespace qn::test
{
// What makes a strict JSON reader, such as a browser's JSON.parse, refuse the strings of
// `json` ("" when nothing does): a raw control character, an escape JSON does not have (the
// framework's own reader takes "\a"), or a \u without four hexadecimal digits.
inline std::string strictJsonFault (const std::string& json)
{
    for (size_t i = 0; i < json.size(); ++i)
    {
        const auto c = (unsigned char) json[i];
        if (c < 0x20)
            return "a raw control character at " + std::to_string (i);
        if (c != '\\')
            continue;
        const auto escaped = i + 1 < json.size() ? json[i + 1] : '\0';
        if (escaped == 'u')
        {
            if (i + 6 > json.size() || json.substr (i + 2, 4).find_first_not_of ("0123456789abcdefABCDEF") != std::string::npos)
                return "a \\u without four hexadecimal digits at " + std::to_string (i);
        }
        else if (std::string ("\"\\/bfnrt").find (escaped) == std::string::npos)
        {
            return std::string ("the escape \\") + escaped + " at " + std::to_string (i);
        }
        ++i;
    }
    return {};
}
} // namespace qn::test
