/*
 * Parses the digits by hand, holding the value at a limit as it grows.
 */
#include "engine/state/LeadingInt.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qn
{
int leadingInt (const juce::String& text)
{
    auto s = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;

    // One more than int's maximum, so that "-2147483648" is read exactly. Capping after every
    // digit keeps value * 10 far inside 64 bits.
    constexpr auto limit = (int64_t) std::numeric_limits<int>::max() + 1;
    int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = std::min (value * 10 + (int64_t) (*s - '0'), limit);

    const auto signedValue = negative ? -value : value;
    return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(),
                               signedValue);
}
} // namespace qn
