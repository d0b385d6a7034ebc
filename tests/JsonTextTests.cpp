#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "StrictJson.h"
#include "engine/remote/JsonText.h"

// The JSON the remote page is sent, as a browser's JSON.parse reads it: strict, where the
// framework's own reader lets through what no browser takes.
namespace
{
using qn::test::strictJsonFault;

juce::String character (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

TEST (JsonText, WritesStringsAsStrictReadersReadThem)
{
    struct Case
    {
        const char* what;
        juce::String text;
        std::string json;
    };
    const Case cases[] = {
        { "plain text", "Pad 1", R"("Pad 1")" },
        { "quotes, backslashes and a slash", R"(say "hi" \ /)", R"("say \"hi\" \\ /")" },
        { "what looks like an escape", R"(\a \u0007)", R"("\\a \\u0007")" },
        { "the short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")" },
        { "U+0007, the framework's \\a", character (7), R"("\u0007")" },
        { "U+0001", character (1), R"("\u0001")" },
        { "U+001B", character (0x1b), R"("\u001b")" },
        { "U+001F", character (0x1f), R"("\u001f")" },
        { "U+007F", character (0x7f), R"("\u007f")" },
        { "past ASCII", character (0xe9) + character (0x3a9), R"("\u00e9\u03a9")" },
        { "past U+FFFF, as a pair", character (0x1f3b5), R"("\ud83c\udfb5")" },
        { "nothing", juce::String(), R"("")" },
    };
    for (const auto& c : cases)
    {
        const auto json = qn::jsonText (c.text);
        EXPECT_EQ (json, c.json) << c.what;
        EXPECT_EQ (strictJsonFault (json), "") << c.what;
    }
}

TEST (JsonText, EveryControlCharacterComesBackAsItWas)
{
    juce::String name;
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        name += character (c);
    name += character (0x7f);
    auto* pad = new juce::DynamicObject();
    pad->setProperty ("name", name);
    // A name may also be a property's.
    pad->setProperty (juce::Identifier (name), true);
    const auto json = qn::jsonText (juce::var (pad));
    EXPECT_EQ (strictJsonFault (json), "") << json;
    for (const auto c : json)
        EXPECT_LT ((unsigned char) c, 0x80) << "the text is ASCII";
    const auto back = juce::JSON::parse (juce::String (json));
    EXPECT_EQ (back["name"].toString(), name);
    EXPECT_TRUE ((bool) back[juce::Identifier (name)]);
}

TEST (JsonText, WritesEveryKindOfValueAndNullForWhatJsonCannotHold)
{
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("on", true);
    inner->setProperty ("off", false);
    inner->setProperty ("nothing", juce::var());
    juce::Array<juce::var> list { 3, juce::var ((juce::int64) 1 << 40), 0.25, -6.5, "x", juce::var (inner), juce::Array<juce::var>() };
    auto* root = new juce::DynamicObject();
    root->setProperty ("list", list);
    root->setProperty ("empty", juce::var (new juce::DynamicObject()));
    const auto json = qn::jsonText (juce::var (root));
    EXPECT_EQ (json, R"({"list":[3,1099511627776,0.25,-6.5,"x",{"on":true,"off":false,"nothing":null},[]],"empty":{}})");

    struct Case
    {
        const char* what;
        juce::var value;
    };
    const Case nulls[] = {
        { "infinity", std::numeric_limits<double>::infinity() },
        { "minus infinity", -std::numeric_limits<double>::infinity() },
        { "not a number", std::nan ("") },
        { "undefined", juce::var::undefined() },
        { "binary data", juce::var (juce::MemoryBlock (4, true)) },
    };
    for (const auto& c : nulls)
        EXPECT_EQ (qn::jsonText (c.value), "null") << c.what;
}
} // namespace
