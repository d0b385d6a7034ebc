#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OscTestPackets.h"
#include "engine/control/OscCommands.h"

namespace
{
using qn::test::OscBytes;
using Kind = qn::OscCommand::Kind;

std::vector<qn::OscIncoming> read (const OscBytes& b)
{
    return qn::readOscPacket (b.bytes.data(), b.bytes.size());
}

TEST (OscPacket, ReadsMessagesAndBundles)
{
    const auto one = read (OscBytes().text ("/vorrel/pad/3/level").text (",fis").float32 (-6.5f).int32 (7).text ("hi"));
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0].address, "/vorrel/pad/3/level");
    ASSERT_EQ (one[0].arguments.size(), 3u);
    EXPECT_EQ (std::get<float> (one[0].arguments[0]), -6.5f);
    EXPECT_EQ (std::get<int32_t> (one[0].arguments[1]), 7);
    EXPECT_EQ (std::get<std::string> (one[0].arguments[2]), "hi");

    // Types this player does not read are stepped over and kept as their tag.
    const auto skipped = read (OscBytes().text ("/a").text (",bhTi").int32 (5).raw ({ 1, 2, 3, 4, 5, 0, 0, 0 })
                                   .int32 (0).int32 (9).int32 (42));
    ASSERT_EQ (skipped.size(), 1u);
    ASSERT_EQ (skipped[0].arguments.size(), 4u);
    EXPECT_EQ (std::get<int32_t> (skipped[0].arguments[3]), 42);

    EXPECT_EQ (read (OscBytes().text ("/old/style/no/tags")).size(), 1u);

    const auto nested = read (OscBytes::bundle ({ qn::test::oscMessage ("/vorrel/stopall"),
                                                  OscBytes::bundle ({ qn::test::oscMessage ("/vorrel/fadeall") }) }));
    ASSERT_EQ (nested.size(), 2u);
    EXPECT_EQ (nested[1].address, "/vorrel/fadeall");
}

TEST (OscPacket, AnythingMalformedGivesNothingAtAll)
{
    auto deep = qn::test::oscMessage ("/x");
    for (int depth = 0; depth < 5; ++depth)
        deep = OscBytes::bundle ({ deep });
    std::vector<OscBytes> many;
    for (int i = 0; i < 65; ++i)
        many.push_back (qn::test::oscMessage ("/x"));

    struct Case
    {
        const char* what;
        OscBytes packet;
    };
    const Case cases[] = {
        { "empty", OscBytes() },
        { "not a multiple of four bytes", OscBytes().raw ({ '/', 'a', 0 }) },
        { "no terminating zero", OscBytes().raw ({ '/', 'a', 'b', 'c' }) },
        { "padding that is not zero", OscBytes().raw ({ '/', 'a', 0, 'x' }).text (",") },
        { "an address without its slash", OscBytes().text ("vorrel/stopall").text (",") },
        { "type tags without their comma", OscBytes().text ("/a").text ("i").int32 (1) },
        { "an unknown type tag", OscBytes().text ("/a").text (",q") },
        { "an int cut short", OscBytes().text ("/a").text (",i") },
        { "a string running off the end", OscBytes().text ("/a").text (",s").raw ({ 'a', 'b', 'c', 'd' }) },
        { "a blob longer than the datagram", OscBytes().text ("/a").text (",b").int32 (0x7fffffff) },
        { "bytes after the last argument", OscBytes().text ("/a").text (",i").int32 (1).int32 (2) },
        { "a bundle element longer than the bundle", OscBytes().text ("#bundle").int32 (0).int32 (1).int32 (400) },
        { "a bundle element of size 0", OscBytes().text ("#bundle").int32 (0).int32 (1).int32 (0) },
        { "a bundle element of odd size", OscBytes().text ("#bundle").int32 (0).int32 (1).int32 (6).raw ({ '/', 'a', 0, 0, ',', 0, 0, 0 }) },
        { "a bad message among good ones", OscBytes::bundle ({ qn::test::oscMessage ("/vorrel/stopall"), OscBytes().text ("bad") }) },
        { "bundles five deep", deep },
        { "65 messages", OscBytes::bundle (many) },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (read (c.packet).empty()) << c.what;
}

TEST (OscCommand, ReadsTheAddressSpaceAndNothingElse)
{
    struct Case
    {
        const char* what;
        OscBytes packet;
        Kind kind;
        int pad = -1;
        float level = 0.0f;
        int port = 0;
    };
    const Case cases[] = {
        { "fire", qn::test::oscMessage ("/vorrel/pad/1/fire"), Kind::fire, 0 },
        { "stop", qn::test::oscMessage ("/vorrel/pad/16/stop"), Kind::stop, 15 },
        { "level, float", OscBytes().text ("/vorrel/pad/3/level").text (",f").float32 (-12.5f), Kind::level, 2, -12.5f },
        { "level, int", OscBytes().text ("/vorrel/pad/3/level").text (",i").int32 (3), Kind::level, 2, 3.0f },
        { "stop all", qn::test::oscMessage ("/vorrel/stopall"), Kind::stopAll },
        { "fade all, arguments ignored", OscBytes().text ("/vorrel/fadeall").text (",i").int32 (1), Kind::fadeAll },
        { "measure", qn::test::oscMessage ("/vorrel/measure"), Kind::measure },
        { "subscribe", OscBytes().text ("/vorrel/subscribe").text (",i").int32 (9001), Kind::subscribe, -1, 0.0f, 9001 },
        { "pad 0", qn::test::oscMessage ("/vorrel/pad/0/fire"), Kind::none },
        { "pad 17", qn::test::oscMessage ("/vorrel/pad/17/fire"), Kind::none },
        { "pad 01", qn::test::oscMessage ("/vorrel/pad/01/fire"), Kind::none },
        { "pad -1", qn::test::oscMessage ("/vorrel/pad/-1/fire"), Kind::none },
        { "pad 1x", qn::test::oscMessage ("/vorrel/pad/1x/fire"), Kind::none },
        { "no verb", qn::test::oscMessage ("/vorrel/pad/1"), Kind::none },
        { "unknown verb", qn::test::oscMessage ("/vorrel/pad/1/explode"), Kind::none },
        { "unknown address", qn::test::oscMessage ("/vorrel/reboot"), Kind::none },
        { "another prefix", qn::test::oscMessage ("/other/stopall"), Kind::none },
        { "a wildcard", qn::test::oscMessage ("/vorrel/pad/*/fire"), Kind::none },
        { "level without a value", qn::test::oscMessage ("/vorrel/pad/1/level"), Kind::none },
        { "level as a string", OscBytes().text ("/vorrel/pad/1/level").text (",s").text ("-6"), Kind::none },
        { "level NaN", OscBytes().text ("/vorrel/pad/1/level").text (",f").float32 (std::nanf ("")), Kind::none },
        { "level infinite", OscBytes().text ("/vorrel/pad/1/level").text (",f").float32 (HUGE_VALF), Kind::none },
        { "subscribe as a float", OscBytes().text ("/vorrel/subscribe").text (",f").float32 (9001.0f), Kind::none },
        { "subscribe to port 0", OscBytes().text ("/vorrel/subscribe").text (",i").int32 (0), Kind::none },
        { "subscribe past 65535", OscBytes().text ("/vorrel/subscribe").text (",i").int32 (70000), Kind::none },
        // A controller's button sends 1 on press and 0 on release: only the press acts.
        { "fire 1", OscBytes().text ("/vorrel/pad/2/fire").text (",i").int32 (1), Kind::fire, 1 },
        { "fire 0", OscBytes().text ("/vorrel/pad/2/fire").text (",i").int32 (0), Kind::none },
        { "fire 0.0", OscBytes().text ("/vorrel/pad/2/fire").text (",f").float32 (0.0f), Kind::none },
        { "fire 1.0", OscBytes().text ("/vorrel/pad/2/fire").text (",f").float32 (1.0f), Kind::fire, 1 },
        { "fire true", OscBytes().text ("/vorrel/pad/2/fire").text (",T"), Kind::fire, 1 },
        { "fire false", OscBytes().text ("/vorrel/pad/2/fire").text (",F"), Kind::none },
        { "stop 0", OscBytes().text ("/vorrel/pad/2/stop").text (",i").int32 (0), Kind::none },
        { "stop false", OscBytes().text ("/vorrel/pad/2/stop").text (",F"), Kind::none },
        { "stop all 0", OscBytes().text ("/vorrel/stopall").text (",i").int32 (0), Kind::none },
        { "stop all 1", OscBytes().text ("/vorrel/stopall").text (",i").int32 (1), Kind::stopAll },
        { "fade all 0.0", OscBytes().text ("/vorrel/fadeall").text (",f").float32 (0.0f), Kind::none },
        { "measure false", OscBytes().text ("/vorrel/measure").text (",F"), Kind::none },
        { "measure 1", OscBytes().text ("/vorrel/measure").text (",i").int32 (1), Kind::measure },
        { "level 0 is a level", OscBytes().text ("/vorrel/pad/3/level").text (",i").int32 (0), Kind::level, 2, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto messages = read (c.packet);
        ASSERT_EQ (messages.size(), 1u) << c.what;
        const auto command = qn::readOscCommand (messages[0]);
        EXPECT_EQ (command.kind, c.kind) << c.what;
        if (c.kind == Kind::none)
            continue;
        EXPECT_EQ (command.pad, c.pad) << c.what;
        EXPECT_EQ (command.levelDb, c.level) << c.what;
        EXPECT_EQ (command.port, c.port) << c.what;
    }
}
} // namespace
