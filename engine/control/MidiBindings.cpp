#include "engine/control/MidiBindings.h"

namespace qn
{
namespace
{
constexpr const char* kindNames[] = { "note", "cc", "program" };

juce::String targetName (int target)
{
    switch (target)
    {
        case midiTarget::stopAll: return "stopall";
        case midiTarget::fadeAll: return "fadeall";
        case midiTarget::measure: return "measure";
        case midiTarget::nextPage: return "nextpage";
        case midiTarget::previousPage: return "prevpage";
        default:
            if (target >= midiTarget::firstPage)
                return "page" + juce::String (target - midiTarget::firstPage + 1);
            return "pad" + juce::String (target + 1);
    }
}

int targetNamed (const juce::String& name)
{
    for (int target = 0; target < midiTarget::count; ++target)
        if (targetName (target) == name)
            return target;
    return -1;
}

// A whole number of digits only, within [low, high]; else -1.
int numberIn (const juce::String& text, int low, int high)
{
    // The three-character limit keeps getIntValue far from overflow; "007" is accepted as 7, while
    // "-1" is refused.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return -1;
    const auto value = text.getIntValue();
    return value >= low && value <= high ? value : -1;
}
} // namespace

std::optional<MidiControl> MidiControl::pressedBy (const uint8_t* bytes, int size) noexcept QN_NONBLOCKING
{
    if (size < 2)
        return std::nullopt;
    const auto status = bytes[0] & 0xf0;
    const auto channel = bytes[0] & 0x0f;
    const auto number = bytes[1] & 0x7f;
    // A program change has only two bytes, so it is handled before the check for a third.
    if (status == 0xc0)
        return MidiControl { Kind::program, channel, number };
    if (size < 3)
        return std::nullopt;
    // A note-on with velocity 0 is a note-off in MIDI, so it is no press.
    if (status == 0x90 && bytes[2] > 0)
        return MidiControl { Kind::note, channel, number };
    // Controllers count as pressed from 64, the upper half of their range.
    if (status == 0xb0 && bytes[2] >= 64)
        return MidiControl { Kind::controller, channel, number };
    return std::nullopt;
}

juce::String MidiControl::describe() const
{
    const auto what = kind == Kind::note ? "Note " : kind == Kind::controller ? "CC " : "Program ";
    return what + juce::String (number) + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ch ")) + juce::String (channel + 1);
}

MidiBindings::MidiBindings()
{
    // Zero means unbound in both tables, so real entries are stored one higher.
    for (auto& t : targets)
        t.store (0);
    for (auto& n : notes)
        n.store (0);
}

std::optional<MidiControl> MidiBindings::noteOf (int target) const noexcept QN_NONBLOCKING
{
    if (target < 0 || target >= midiTarget::count)
        return std::nullopt;
    // Undoes the packing from bind: a stored 189 becomes 188, which is channel index 1, note 60. A
    // target bound to a controller or program has 0 here and yields nothing.
    const auto packed = notes[(size_t) target].load (std::memory_order_relaxed) - 1;
    if (packed < 0)
        return std::nullopt;
    return MidiControl { MidiControl::Kind::note, packed / 128, packed % 128 };
}

int MidiBindings::slotOf (const MidiControl& control) noexcept
{
    // Gives each kind, channel and number its own index: controller 7 on channel index 2 is (1 *
    // 16 + 2) * 128 + 7 = 2311. settleLearnt reverses this sum, so the two must change together.
    return ((int) control.kind * 16 + (control.channel & 15)) * 128 + (control.number & 127);
}

int MidiBindings::targetOf (const MidiControl& control) const noexcept QN_NONBLOCKING
{
    return targets[(size_t) slotOf (control)].load (std::memory_order_relaxed) - 1;
}

bool MidiBindings::hear (const MidiControl& control) noexcept QN_NONBLOCKING
{
    if (armed.load (std::memory_order_relaxed) < 0)
        return false;
    // A later press overwrites an earlier one, so the last before settleLearnt wins.
    heard.store (slotOf (control) + 1);
    return true;
}

void MidiBindings::learn (int target)
{
    // Cleared before arming, so a press left from earlier learning is not bound to the new target.
    // A target out of range switches learning off.
    heard.store (0);
    armed.store (target >= 0 && target < midiTarget::count ? target : -1);
}

bool MidiBindings::settleLearnt()
{
    const auto target = armed.load();
    if (target < 0)
        return false;
    const auto slot = heard.exchange (0) - 1;
    // Nothing heard yet: the target stays armed for the next call.
    if (slot < 0)
        return false;
    bind (target, MidiControl { (MidiControl::Kind) (slot / (16 * 128)), (slot / 128) % 16, slot % 128 });
    armed.store (-1);
    return true;
}

void MidiBindings::bind (int target, const MidiControl& control)
{
    if (target < 0 || target >= midiTarget::count)
        return;
    const juce::ScopedLock hold (lock);
    // Keeps the map one to one: the target first loses its old control, then the control is taken
    // from any other target that had it. Without both steps a stale table entry would survive.
    unbind (target);
    const auto slot = (size_t) slotOf (control);
    if (const auto previous = targets[slot].load() - 1; previous >= 0)
        unbind (previous);
    targets[slot].store ((int8_t) (target + 1));
    controls[(size_t) target] = control;
    if (control.kind == MidiControl::Kind::note)
        notes[(size_t) target].store ((int16_t) (control.channel * 128 + control.number + 1));
}

void MidiBindings::forget (int target)
{
    if (target < 0 || target >= midiTarget::count)
        return;
    const juce::ScopedLock hold (lock);
    unbind (target);
}

// Callers hold the lock. The control itself tells which slot to clear, so it is reset last.
void MidiBindings::unbind (int target)
{
    if (auto& control = controls[(size_t) target])
    {
        targets[(size_t) slotOf (*control)].store (0);
        notes[(size_t) target].store (0);
        control.reset();
    }
}

std::optional<MidiControl> MidiBindings::boundTo (int target) const
{
    if (target < 0 || target >= midiTarget::count)
        return std::nullopt;
    const juce::ScopedLock hold (lock);
    return controls[(size_t) target];
}

juce::String MidiBindings::toText() const
{
    const juce::ScopedLock hold (lock);
    juce::StringArray parts;
    // Channels are written from 1 and numbers from 0, so note 60 on channel index 9 becomes
    // "note:10:60".
    for (int target = 0; target < midiTarget::count; ++target)
        if (const auto& c = controls[(size_t) target])
            parts.add (targetName (target) + "=" + kindNames[(int) c->kind] + ":" + juce::String (c->channel + 1) + ":"
                       + juce::String (c->number));
    return parts.joinIntoString (" ");
}

void MidiBindings::setFromText (const juce::String& text)
{
    // Held throughout, so toText and boundTo never see a half-replaced map; bind locks again,
    // which works because the lock is re-entrant.
    const juce::ScopedLock hold (lock);
    for (int target = 0; target < midiTarget::count; ++target)
        unbind (target);
    // The text replaces the whole map. Malformed parts are skipped one by one, and when two parts
    // name the same control, the later one keeps it.
    for (const auto& part : juce::StringArray::fromTokens (text, " ", ""))
    {
        const auto target = targetNamed (part.upToFirstOccurrenceOf ("=", false, false));
        const auto fields = juce::StringArray::fromTokens (part.fromFirstOccurrenceOf ("=", false, false), ":", "");
        if (target < 0 || fields.size() != 3)
            continue;
        int kind = 0;
        while (kind < 3 && fields[0] != kindNames[kind])
            ++kind;
        const auto channel = numberIn (fields[1], 1, 16);
        const auto number = numberIn (fields[2], 0, 127);
        if (kind < 3 && channel > 0 && number >= 0)
            bind (target, MidiControl { (MidiControl::Kind) kind, channel - 1, number });
    }
}
} // namespace qn
