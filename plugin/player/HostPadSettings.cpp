#include "plugin/player/HostPadSettings.h"

namespace qn
{
void HostPadSettings::set (const juce::String& id, float value)
{
    if (auto* parameter = apvts.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

void HostPadSettings::change (int pad, const PadControls& next)
{
    if (UnhostedPads::holds (pad))
        return unhosted.set (pad, next);
    set (ids::gain (pad), next.gainDb);
    set (ids::keep (pad), next.keep ? 1.0f : 0.0f);
    set (ids::loop (pad), next.loop ? 1.0f : 0.0f);
    set (ids::noTrigger (pad), next.noTrigger ? 1.0f : 0.0f);
}

void HostPadSettings::setLevel (int pad, float db)
{
    if (UnhostedPads::holds (pad))
    {
        auto next = controls (pad);
        next.gainDb = db;
        return unhosted.set (pad, next);
    }
    set (ids::gain (pad), db);
}

void HostPadSettings::resetToDefaults (int pad)
{
    if (UnhostedPads::holds (pad))
        return unhosted.set (pad, {});
    for (const auto& perPad : ids::perPad)
    {
        if (auto* parameter = apvts.getParameter (perPad (pad)))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }
}
} // namespace qn
