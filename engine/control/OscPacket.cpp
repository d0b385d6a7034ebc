#include "engine/control/OscPacket.h"

#include <cstring>

namespace qn
{
namespace
{
constexpr size_t mostMessages = 64;
constexpr int deepestBundle = 4;

// A cursor over the datagram that fails, and stays failed, on the first step out of it.
struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    bool failed = false;

    // No step moves `at` past `end`, so the difference is not negative and the cast cannot wrap to
    // a huge count.
    size_t left() const { return (size_t) (end - at); }

    bool take (void* out, size_t count)
    {
        if (failed || count > left())
            return failed = true, false;
        std::memcpy (out, at, count);
        at += count;
        return true;
    }

    uint32_t bigEndian32()
    {
        // Zeroed first because a failed take writes nothing: the result is then 0, and the caller
        // must look at `failed`.
        uint8_t b[4] {};
        take (b, 4);
        return ((uint32_t) b[0] << 24) | ((uint32_t) b[1] << 16) | ((uint32_t) b[2] << 8) | (uint32_t) b[3];
    }

    // A string ends with a zero and is padded with zeros to a multiple of four bytes.
    std::string paddedString()
    {
        if (failed)
            return {};
        const auto* zero = static_cast<const uint8_t*> (std::memchr (at, 0, left()));
        if (zero == nullptr)
            return failed = true, std::string();
        std::string text (reinterpret_cast<const char*> (at), (size_t) (zero - at));
        // At least one zero is counted even when the text already fills its words: "abc" takes 4
        // bytes, "/abc" takes 8.
        const auto padded = (text.size() / 4 + 1) * 4;
        if (padded > left())
            return failed = true, std::string();
        for (auto* p = zero; p < at + padded; ++p)
            if (*p != 0)
                return failed = true, std::string();
        at += padded;
        return text;
    }

    // After a failure this may still move the cursor, but not past the end, and `failed` stays
    // set.
    void skip (size_t count)
    {
        if (count > left())
            failed = true;
        else
            at += count;
    }
};

bool readMessage (Reader& r, std::vector<OscIncoming>& out)
{
    // Counted before anything is read: a message without type tags counts as much as any.
    if (out.size() >= mostMessages)
        return false;
    OscIncoming message;
    message.address = r.paddedString();
    if (r.failed || message.address.empty() || message.address[0] != '/')
        return false;
    // A message without type tags is old OSC: no arguments.
    if (r.left() == 0)
    {
        out.push_back (std::move (message));
        return true;
    }
    const auto tags = r.paddedString();
    if (r.failed || tags.empty() || tags[0] != ',')
        return false;
    for (size_t i = 1; i < tags.size(); ++i)
    {
        switch (tags[i])
        {
            case 'i': message.arguments.emplace_back ((int32_t) r.bigEndian32()); break;
            case 'f':
            {
                const auto bits = r.bigEndian32();
                float value;
                std::memcpy (&value, &bits, sizeof value);
                message.arguments.emplace_back (value);
                break;
            }
            case 's':
            case 'S': message.arguments.emplace_back (r.paddedString()); break;
            case 'b':
            {
                const auto bytes = r.bigEndian32();
                r.skip (((size_t) bytes + 3) / 4 * 4);
                message.arguments.emplace_back (tags[i]);
                break;
            }
            case 'h':
            case 't':
            case 'd':
                r.skip (8);
                message.arguments.emplace_back (tags[i]);
                break;
            case 'c':
            case 'r':
            case 'm':
                r.skip (4);
                message.arguments.emplace_back (tags[i]);
                break;
            case 'T':
            case 'F':
            case 'N':
            case 'I':
                message.arguments.emplace_back (tags[i]);
                break;
            default: return false;
        }
        if (r.failed)
            return false;
    }
    if (r.left() != 0)
        return false;
    out.push_back (std::move (message));
    return true;
}

bool readElement (Reader& r, std::vector<OscIncoming>& out, int depth)
{
    static constexpr char bundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', 0 };
    // An address must begin with a slash, so a message cannot be mistaken for this tag.
    if (r.left() >= 8 && std::memcmp (r.at, bundleTag, 8) == 0)
    {
        // The outermost bundle has depth 0, so depths 0 to 3 are read and a fifth level refuses
        // the datagram.
        if (depth >= deepestBundle)
            return false;
        r.skip (16); // the tag and the time tag, which this player does not wait for
        while (! r.failed && r.left() > 0)
        {
            const auto size = r.bigEndian32();
            // Checked before `inner` is built, since its end pointer comes from this size. Zero is
            // refused too, as an element cannot be empty.
            if (r.failed || size == 0 || size % 4 != 0 || size > r.left())
                return false;
            Reader inner { r.at, r.at + size };
            if (! readElement (inner, out, depth + 1))
                return false;
            r.skip (size);
        }
        return ! r.failed;
    }
    return readMessage (r, out);
}
} // namespace

std::vector<OscIncoming> readOscPacket (const void* data, size_t size)
{
    std::vector<OscIncoming> messages;
    if (data == nullptr || size == 0 || size % 4 != 0)
        return {};
    Reader r { static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size };
    if (! readElement (r, messages, 0))
        return {};
    return messages;
}
} // namespace qn
