/*
 * Turns a stored loudness measurement into four text fields and back. Reading takes the file's
 * stamp first, then the figures, and gives up the whole measurement when a field it needs is
 * malformed or out of range. The number helpers check the whole text before converting it, because
 * JUCE's conversions read a leading number and ignore what follows.
 */
#include "engine/state/LoudnessFields.h"

#include <cmath>

namespace qn
{
namespace
{
// Written and compared by the same constant, so both directions agree on the word.
const char* const notMeasurable = "none";

// The absolute gate is at -70 LUFS; no stereo file measures louder than about +6 LUFS, nor
// peaks above about +25 dBTP in floating point files.
constexpr double quietestLufs = -70.5;
constexpr double loudestLufs = 15.0;
constexpr double lowestPeakDb = -200.0;
constexpr double highestPeakDb = 40.0;

// An optional sign, digits and at most one point: a number as this file format writes one.
std::optional<double> decimal (const juce::String& text)
{
    // The sign is taken off for the check only; the conversion below reads the full text. "-14.20"
    // passes, while "1e5", "1.2.3" and "nan" do not.
    const auto body = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
    if (body.isEmpty() || ! body.containsOnly ("0123456789.") || body.indexOfChar ('.') != body.lastIndexOfChar ('.')
        || body == ".")
        return std::nullopt;
    const auto value = text.getDoubleValue();
    // Digits alone can still overflow a double to infinity.
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

std::optional<juce::int64> integer (const juce::String& text, bool mayBeNegative)
{
    // Where no negative is allowed the minus stays in the body and fails the digit test, so "-5"
    // is refused as a size.
    const auto body = mayBeNegative && text.startsWithChar ('-') ? text.substring (1) : text;
    // Eighteen digits stay well inside 64 bits.
    if (body.isEmpty() || body.length() > 18 || ! body.containsOnly ("0123456789"))
        return std::nullopt;
    return text.getLargeIntValue();
}

bool within (double value, double low, double high)
{
    return value >= low && value <= high;
}
} // namespace

LoudnessFields loudnessFields (const StoredLoudness& stored)
{
    const auto& figures = stored.figures;
    // A peak that is not finite becomes empty text. Beside a numeric "lufs" that reads back as no
    // measurement at all.
    const auto peak = std::isfinite (figures.truePeakDb) ? juce::String (figures.truePeakDb, 2) : juce::String();
    return { { { "lufs", figures.lufs.has_value() ? juce::String (*figures.lufs, 2) : juce::String (notMeasurable) },
               { "dbtp", figures.lufs.has_value() ? peak : juce::String() },
               { "bytes", juce::String (stored.stamp.bytes) },
               { "modified", juce::String (stored.stamp.modifiedMs) } } };
}

std::optional<StoredLoudness> readLoudnessFields (const std::function<juce::String (const char* name)>& field)
{
    StoredLoudness stored;
    const auto bytes = integer (field ("bytes").trim(), false);
    // May be negative: a modification time before 1970.
    const auto modified = integer (field ("modified").trim(), true);
    if (! bytes.has_value() || ! modified.has_value())
        return std::nullopt;
    stored.stamp = { *bytes, *modified };

    const auto lufsText = field ("lufs").trim();
    // "none" is a result too: the stamp comes back with the figures left at their defaults, and
    // "dbtp" is not looked at.
    if (lufsText == notMeasurable)
        return stored;
    const auto lufs = decimal (lufsText);
    const auto peak = decimal (field ("dbtp").trim());
    if (! lufs.has_value() || ! peak.has_value() || ! within (*lufs, quietestLufs, loudestLufs)
        || ! within (*peak, lowestPeakDb, highestPeakDb))
        return std::nullopt;
    stored.figures = { lufs, *peak };
    return stored;
}
} // namespace qn
