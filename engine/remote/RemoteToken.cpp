#include "engine/remote/RemoteToken.h"

#include "engine/platform/SystemRandom.h"

#include <array>
#include <cstdint>

namespace qn
{
std::optional<RemoteToken> RemoteToken::fresh()
{
    std::array<uint8_t, length / 2> bytes {};
    if (! systemRandomBytes (bytes.data(), bytes.size()))
        return std::nullopt;
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const auto byte : bytes)
    {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return RemoteToken (std::move (text));
}

std::optional<RemoteToken> RemoteToken::fromText (std::string_view text)
{
    if (text.size() != length)
        return std::nullopt;
    for (const auto c : text)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    return RemoteToken (std::string (text));
}

bool RemoteToken::matches (std::string_view candidate) const
{
    // Every byte of the token is compared, against the candidate's or against zero past its
    // end; the candidate's length is the only thing that differs, and it is no secret.
    unsigned difference = candidate.size() == length ? 0u : 1u;
    for (size_t i = 0; i < length; ++i)
    {
        const auto theirs = i < candidate.size() ? (unsigned char) candidate[i] : 0u;
        difference |= (unsigned char) hex[i] ^ theirs;
    }
    return difference == 0;
}
} // namespace qn
