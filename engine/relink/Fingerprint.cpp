#include "engine/relink/Fingerprint.h"

#include "engine/state/PlainFile.h"

#include <cstring>
#include <vector>

namespace qn
{
namespace
{
constexpr uint64_t prime = 0x9e3779b97f4a7c15ull;

uint64_t mix (uint64_t x)
{
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Eight bytes at a time, read as little-endian on every machine so that a print travels.
uint64_t hashBytes (uint64_t h, const unsigned char* p, size_t size)
{
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        uint64_t word = 0;
        for (int b = 7; b >= 0; --b)
            word = (word << 8) | p[i + (size_t) b];
        h = (h ^ mix (word)) * prime;
    }
    uint64_t tail = 0;
    for (size_t b = size; b > i; --b)
        tail = (tail << 8) | p[b - 1];
    return (h ^ mix (tail ^ ((uint64_t) (size - i) << 56))) * prime;
}

// Digits only, none too many for the value: no sign, no blanks, no other letter.
std::optional<int64_t> readCount (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 18 || ! text.containsOnly ("0123456789"))
        return std::nullopt;
    return text.getLargeIntValue();
}
} // namespace

uint64_t edgeHash (const void* first, size_t firstSize, const void* last, size_t lastSize, int64_t totalBytes)
{
    auto h = mix ((uint64_t) totalBytes);
    h = hashBytes (h, static_cast<const unsigned char*> (first), firstSize);
    return mix (hashBytes (h, static_cast<const unsigned char*> (last), lastSize));
}

std::optional<Fingerprint> fingerprintOfFile (const juce::File& file)
{
    if (! isPlainFile (file))
        return std::nullopt;
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return std::nullopt;
    const auto total = (int64_t) in.getTotalLength();
    if (total < 0)
        return std::nullopt;

    // The two ends never overlap: a file of up to two edges is hashed whole, once.
    const auto firstSize = (size_t) juce::jmin (total, Fingerprint::edgeBytes);
    const auto lastSize = (size_t) juce::jmin (total - (int64_t) firstSize, Fingerprint::edgeBytes);
    std::vector<char> first (firstSize), last (lastSize);
    if (firstSize > 0 && in.read (first.data(), (int) firstSize) != (int) firstSize)
        return std::nullopt;
    if (lastSize > 0 && (! in.setPosition ((juce::int64) (total - (int64_t) lastSize)) || in.read (last.data(), (int) lastSize) != (int) lastSize))
        return std::nullopt;

    Fingerprint print;
    print.bytes = total;
    print.edges = edgeHash (first.data(), firstSize, last.data(), lastSize, total);
    return print;
}

juce::String fingerprintText (const Fingerprint& print)
{
    return juce::String (print.bytes) + " " + juce::String::toHexString ((juce::int64) print.edges).paddedLeft ('0', 16) + " "
           + juce::String (print.frames);
}

std::optional<Fingerprint> readFingerprint (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, " ", "");
    if (parts.size() != 3 || parts.joinIntoString (" ") != text || parts[1].length() != 16 || ! parts[1].containsOnly ("0123456789abcdef"))
        return std::nullopt;
    // A print from before the file was decoded says so with -1.
    const auto frames = parts[2] == "-1" ? std::optional<int64_t> (-1) : readCount (parts[2]);
    const auto bytes = readCount (parts[0]);
    if (! bytes.has_value() || ! frames.has_value())
        return std::nullopt;

    Fingerprint print;
    print.bytes = *bytes;
    print.edges = (uint64_t) parts[1].getHexValue64();
    print.frames = *frames;
    return print;
}
} // namespace qn
