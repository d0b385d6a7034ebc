#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qn::test
{
// OSC datagrams written byte by byte, so that a test can also write them wrong.
struct OscBytes
{
    std::vector<uint8_t> bytes;

    OscBytes& text (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        do
            bytes.push_back (0);
        while (bytes.size() % 4 != 0);
        return *this;
    }

    OscBytes& int32 (uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((uint8_t) (v >> shift));
        return *this;
    }

    OscBytes& float32 (float f)
    {
        uint32_t bits;
        std::memcpy (&bits, &f, 4);
        return int32 (bits);
    }

    OscBytes& raw (std::vector<uint8_t> more)
    {
        bytes.insert (bytes.end(), more.begin(), more.end());
        return *this;
    }

    // A bundle of these elements, each prefixed with its size.
    static OscBytes bundle (const std::vector<OscBytes>& elements)
    {
        OscBytes b;
        b.text ("#bundle").int32 (0).int32 (1);
        for (const auto& e : elements)
            b.int32 ((uint32_t) e.bytes.size()).raw (e.bytes);
        return b;
    }
};

inline OscBytes oscMessage (const std::string& address) { return OscBytes().text (address).text (","); }
} // namespace qn::test
