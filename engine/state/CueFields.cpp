#include "engine/state/CueFields.h"

#include "engine/state/LeadingInt.h"
#include "engine/state/OneLine.h"

namespace qn
{
namespace
{
// Whole milliseconds from 0 to `most`, digits only; -1 for anything else.
int wholeMs (const juce::String& text, int most)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > juce::String (most).length() || ! t.containsOnly ("0123456789"))
        return -1;
    const auto ms = t.getIntValue();
    return ms <= most ? ms : -1;
}

int fadeMs (const juce::String& text)
{
    return wholeMs (text, CueSettings::mostFadeMs);
}
} // namespace

CueSettings withTrimInRange (CueSettings cue)
{
    cue.trimInMs = juce::jlimit (0, CueSettings::mostTrimMs, cue.trimInMs);
    if (cue.trimOutMs <= cue.trimInMs || cue.trimOutMs > CueSettings::mostTrimMs)
        cue.trimOutMs = -1;
    return cue;
}

juce::String cleanLabel (const juce::String& typed)
{
    return oneLine (typed, CueSettings::maxLabel);
}

CueFields cueFields (const CueSettings& cue)
{
    return { { { "colour", cue.colour >= 1 && cue.colour <= CueSettings::colours ? juce::String (cue.colour) : juce::String() },
               { "label", cleanLabel (cue.label) },
               { "press", cue.secondPress == CueSettings::SecondPress::ignore    ? juce::String ("ignore")
                          : cue.secondPress == CueSettings::SecondPress::restart ? juce::String ("restart")
                                                                                 : juce::String() },
               { "fadein", cue.fadeInMs > 0 ? juce::String (cue.fadeInMs) : juce::String() },
               { "fadeout", cue.fadeOutMs >= 0 ? juce::String (cue.fadeOutMs) : juce::String() },
               { "trimin", cue.trimInMs > 0 ? juce::String (cue.trimInMs) : juce::String() },
               { "trimout", cue.trimOutMs >= 0 ? juce::String (cue.trimOutMs) : juce::String() } } };
}

CueSettings readCueFields (const std::function<juce::String (const char* name)>& field)
{
    CueSettings cue;
    const auto colourText = field ("colour").trim();
    const auto colour = colourText.containsOnly ("0123456789") && colourText.length() <= 2 ? leadingInt (colourText) : 0;
    cue.colour = colour >= 1 && colour <= CueSettings::colours ? colour : 0;
    cue.label = cleanLabel (field ("label"));
    const auto press = field ("press").trim();
    cue.secondPress = press == "ignore"    ? CueSettings::SecondPress::ignore
                      : press == "restart" ? CueSettings::SecondPress::restart
                                           : CueSettings::SecondPress::stop;
    cue.fadeInMs = std::max (0, fadeMs (field ("fadein")));
    cue.fadeOutMs = fadeMs (field ("fadeout"));
    // An out point at or before the in point keeps the in point and plays to the end.
    cue.trimInMs = std::max (0, wholeMs (field ("trimin"), CueSettings::mostTrimMs));
    cue.trimOutMs = wholeMs (field ("trimout"), CueSettings::mostTrimMs);
    return withTrimInRange (cue);
}
} // namespace qn
