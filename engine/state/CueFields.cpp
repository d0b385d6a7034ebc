#include "engine/state/CueFields.h"

#include "engine/state/LeadingInt.h"
#include "engine/state/OneLine.h"

namespace qn
{
namespace
{
// Whole milliseconds from 0 to the most, digits only; -1 for anything else.
int fadeMs (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 5 || ! t.containsOnly ("0123456789"))
        return -1;
    const auto ms = t.getIntValue();
    return ms <= CueSettings::mostFadeMs ? ms : -1;
}
} // namespace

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
               { "fadeout", cue.fadeOutMs >= 0 ? juce::String (cue.fadeOutMs) : juce::String() } } };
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
    return cue;
}
} // namespace qn
