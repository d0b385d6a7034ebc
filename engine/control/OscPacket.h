#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qn
{
// One OSC message as received: its address and the arguments this player reads (32-bit
// integers, 32-bit floats, strings); an argument of another type is kept as its type tag.
struct OscIncoming
{
    std::string address;
    std::vector<std::variant<int32_t, float, std::string, char>> arguments;
};

// The messages of one UDP datagram (a message, or a bundle of them, bundles within bundles up to
// a depth of four). A datagram that does not read as OSC from start to end, in any part, gives
// nothing at all: no length, count or offset in it is trusted. At most 64 messages. Any thread.
//
// The framework's receiver reads packets but never tells who sent them, which a subscription
// needs; this reader takes the datagrams the player's own socket received.
std::vector<OscIncoming> readOscPacket (const void* data, size_t size);
} // namespace qn
