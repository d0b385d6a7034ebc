#include "engine/remote/JsonText.h"

#include <cstdint>
#include <cstdio>

namespace qn
{
namespace
{
void writeUnit (std::string& out, uint32_t unit)
{
    char escaped[8];
    std::snprintf (escaped, sizeof escaped, "\\u%04x", (unsigned) unit);
    out += escaped;
}

void writeString (std::string& out, const juce::String& text)
{
    out += '"';
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = (uint32_t) p.getAndAdvance();
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7f)
                {
                    out += (char) c;
                }
                else if (c < 0x10000)
                {
                    writeUnit (out, c);
                }
                else if (c <= 0x10ffff)
                {
                    c -= 0x10000;
                    writeUnit (out, 0xd800 + (c >> 10));
                    writeUnit (out, 0xdc00 + (c & 0x3ff));
                }
                else
                {
                    writeUnit (out, 0xfffd);
                }
                break;
        }
    }
    out += '"';
}

void write (std::string& out, const juce::var& value)
{
    if (value.isString())
    {
        writeString (out, value.toString());
    }
    else if (value.isBool())
    {
        out += (bool) value ? "true" : "false";
    }
    else if (value.isInt() || value.isInt64() || value.isDouble())
    {
        // The framework writes a number that is not finite as null.
        out += juce::JSON::toString (value).toStdString();
    }
    else if (const auto* array = value.getArray())
    {
        out += '[';
        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out += ',';
            write (out, array->getReference (i));
        }
        out += ']';
    }
    else if (auto* object = value.getDynamicObject())
    {
        out += '{';
        auto first = true;
        for (const auto& property : object->getProperties())
        {
            if (! first)
                out += ',';
            first = false;
            writeString (out, property.name.toString());
            out += ':';
            write (out, property.value);
        }
        out += '}';
    }
    else
    {
        out += "null";
    }
}
} // namespace

std::string jsonText (const juce::var& value)
{
    std::string out;
    write (out, value);
    return out;
}
} // namespace qn
