#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OscTestPackets.h"
#include "engine/control/OscCommands.h"

namespace
{
using qn::test::OscBytes;
using Kind = qn::OscCommand::Kind;

// Hands over the exact byte count and no terminator, so the reader has to find every end by
// itself. An empty list is how it reports a packet it refuses.
std::vector<qn::OscIncoming> read (const OscBytes& b)
{
    return qn::readOscPacket (b.bytes.data(), b.bytes.size());
}

TEST (OscPacket, ReadsMessagesAndBundles)
{
    // text adds one to four zeros up to a multiple of four: the 19 characters of the address take
    // 20 bytes, but ",fis" is four long already and so takes 8. With 4 bytes for each of the three
    // arguments the packet is 40 bytes.
    const auto one = read (OscBytes().text ("/vorrel/pad/3/level").text (",fis").float32 (-6.5f).int32 (7).text ("hi"));
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0].address, "/vorrel/pad/3/level");
    ASSERT_EQ (one[0].arguments.size(), 3u);
    // std::get throws when the argument holds another type, so these lines check the type along
    // with the value.
    EXPECT_EQ (std::get<float> (one[0].arguments[0]), -6.5f);
    EXPECT_EQ (std::get<int32_t> (one[0].arguments[1]), 7);
    EXPECT_EQ (std::get<std::string> (one[0].arguments[2]), "hi");

    // Types this player does not read are stepped over and kept as their tag.
    const auto skipped = read (OscBytes().text ("/a").text (",bhTi").int32 (5).raw ({ 1, 2, 3, 4, 5, 0, 0, 0 })
                                   .int32 (0).int32 (9).int32 (42));
    // The blob is a length of 5, its five bytes and three zeros of padding; h takes eight bytes,
    // written as two int32, and T takes none. The final 42 comes out right only if all three are
    // stepped over by the right width.
    ASSERT_EQ (skipped.size(), 1u);
    ASSERT_EQ (skipped[0].arguments.size(), 4u);
    EXPECT_EQ (std::get<int32_t> (skipped[0].arguments[3]), 42);

    // A packet that ends after its address, without even the comma of an empty tag list, still
    // counts as one message.
    EXPECT_EQ (read (OscBytes().text ("/old/style/no/tags")).size(), 1u);

    // Bundles are flattened: the inner bundle's message follows the outer one's in the same list,
    // with no trace of the nesting.
    const auto nested = read (OscBytes::bundle ({ qn::test::oscMessage ("/vorrel/stopall"),
                                                  OscBytes::bundle ({ qn::test::oscMessage ("/vorrel/fadeall") }) }));
    ASSERT_EQ (nested.size(), 2u);
    EXPECT_EQ (nested[1].address, "/vorrel/fadeall");
}

TEST (OscPacket, AnythingMalformedGivesNothingAtAll)
{
    // Wraps one good message in five bundles, so depth is the sole reason to refuse it; two deep
    // is accepted in the test above.
    auto deep = qn::test::oscMessage ("/x");
    for (int depth = 0; depth < 5; ++depth)
        deep = OscBytes::bundle ({ deep });
    // Every element is well formed, so only their number can get this packet refused.
    std::vector<OscBytes> many;
    for (int i = 0; i < 65; ++i)
        many.push_back (qn::test::oscMessage ("/x"));

    struct Case
    {
        const char* what;
        OscBytes packet;
    };
    // Each row breaks one rule. The blob's 0x7fffffff is the largest int32, so rounding it up to a
    // multiple of four in 32 signed bits would overflow. The element of size 6 is followed by
    // eight bytes that would make a valid message, so its size alone is at fault.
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
    // The bundle with one good message must come out empty too: a packet is taken whole or not at
    // all.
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
        int page = -1;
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
        // Pages: the page shown, and a pad of a page named in the address.
        { "page 3", OscBytes().text ("/vorrel/page").text (",i").int32 (3), Kind::page, -1, 0.0f, 0, 2 },
        { "page 8 as a float", OscBytes().text ("/vorrel/page").text (",f").float32 (8.0f), Kind::page, -1, 0.0f, 0, 7 },
        { "page 0", OscBytes().text ("/vorrel/page").text (",i").int32 (0), Kind::none },
        { "page 9", OscBytes().text ("/vorrel/page").text (",i").int32 (9), Kind::none },
        { "page 2.5", OscBytes().text ("/vorrel/page").text (",f").float32 (2.5f), Kind::none },
        { "page without a number", qn::test::oscMessage ("/vorrel/page"), Kind::none },
        { "page as a string", OscBytes().text ("/vorrel/page").text (",s").text ("2"), Kind::none },
        { "a pad of page 2", qn::test::oscMessage ("/vorrel/page/2/pad/16/fire"), Kind::fire, 15, 0.0f, 0, 1 },
        { "a stop on page 8", qn::test::oscMessage ("/vorrel/page/8/pad/1/stop"), Kind::stop, 0, 0.0f, 0, 7 },
        { "a level on page 5", OscBytes().text ("/vorrel/page/5/pad/4/level").text (",f").float32 (-3.0f), Kind::level, 3,
          -3.0f, 0, 4 },
        { "a release on page 2", OscBytes().text ("/vorrel/page/2/pad/1/fire").text (",i").int32 (0), Kind::none },
        { "page 9's pad", qn::test::oscMessage ("/vorrel/page/9/pad/1/fire"), Kind::none },
        { "page 0's pad", qn::test::oscMessage ("/vorrel/page/0/pad/1/fire"), Kind::none },
        { "page 02's pad", qn::test::oscMessage ("/vorrel/page/02/pad/1/fire"), Kind::none },
        { "a page's pad 17", qn::test::oscMessage ("/vorrel/page/2/pad/17/fire"), Kind::none },
        { "a page without its pad", qn::test::oscMessage ("/vorrel/page/2/fire"), Kind::none },
        { "a page's pad without a verb", qn::test::oscMessage ("/vorrel/page/2/pad/1"), Kind::none },
        { "a page's pad of another word", qn::test::oscMessage ("/vorrel/page/2/pads/1/fire"), Kind::none },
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
        EXPECT_EQ (command.page, c.page) << c.what;
    }
}
} // namespace
