/*
 * Turns a pad's measured figures and the chosen target into one line of text, with fixed wording
 * while the figures are absent or hold no loudness value.
 */
#include "editor/LoudnessText.h"

#include <cmath>

namespace qn
{
namespace
{
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

// One decimal, with a typographic minus; a plus where the sign matters (a gain).
juce::String decibels (double value, bool withPlus)
{
    // Rounding comes before the sign test, so -0.04 becomes zero and prints as 0.0 without a
    // minus.
    const auto rounded = std::round (value * 10.0) / 10.0;
    const auto text = juce::String (std::abs (rounded), 1);
    if (rounded < 0.0)
        return minus + text;
    return withPlus ? "+" + text : text;
}
} // namespace

juce::String loudnessText (const std::optional<LoudnessFigures>& figures, int choice)
{
    if (! figures.has_value())
        return juce::String (juce::CharPointer_UTF8 ("Measuring loudness\xe2\x80\xa6"));
    if (! figures->lufs.has_value())
        return "Loudness not measurable" + dot + "0 dB";

    const auto measured = decibels (*figures->lufs, false) + " LUFS" + dot + decibels (figures->truePeakDb, false) + " dBTP";
    if (choice <= 0 || choice >= loudnessChoices)
        return measured + dot + "off";
    // Choice 0 is off and has no target, so choice 1 reads the target at index 0.
    return measured + dot + decibels (loudnessGainDb (*figures, loudnessTargets[(size_t) choice - 1]), true) + " dB";
}
} // namespace qn
