#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qn
{
// The remote page's secret: 128 bits from the system's random source, written as 32 lowercase
// hexadecimal characters. Immutable; any thread.
class RemoteToken
{
public:
    static constexpr size_t length = 32;

    // A new token, or none when the system's random source cannot be read.
    static std::optional<RemoteToken> fresh();
    // The token written as `text`, when it is one (tests; a fuzzer).
    static std::optional<RemoteToken> fromText (std::string_view text);

    const std::string& text() const { return hex; }
    // Whether `candidate` is this token. Takes the same time whatever the candidate holds and
    // wherever it first differs, so that timing tells an attacker nothing.
    bool matches (std::string_view candidate) const;

private:
    explicit RemoteToken (std::string text) : hex (std::move (text)) {}
    std::string hex;
};
} // namespace qn
