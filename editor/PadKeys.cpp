#include "editor/PadKeys.h"

namespace qn
{
namespace
{
constexpr const char* keysInGridOrder = "1234QWERASDFZXCV";
}

PadKey padKeyFor (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return {};
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        return { mods.isShiftDown() ? PadKey::Action::stopAll : PadKey::Action::fadeAll, -1 };
    const int functionKeys[] = { juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key, juce::KeyPress::F4Key,
                                 juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key, juce::KeyPress::F8Key };
    for (int page = 0; page < (int) std::size (functionKeys); ++page)
        if (key.getKeyCode() == functionKeys[page])
            return { PadKey::Action::page, page };
    if (key.getKeyCode() == juce::KeyPress::pageUpKey || key.getKeyCode() == juce::KeyPress::pageDownKey)
        return { PadKey::Action::pageStep, key.getKeyCode() == juce::KeyPress::pageUpKey ? -1 : 1 };
    // Shift gives a capital letter, or another character on the digit row: only letters count.
    const auto typed = juce::CharacterFunctions::toUpperCase (key.getTextCharacter() != 0 ? key.getTextCharacter()
                                                                                           : (juce::juce_wchar) key.getKeyCode());
    for (int pad = 0; keysInGridOrder[pad] != 0; ++pad)
        if ((juce::juce_wchar) keysInGridOrder[pad] == typed)
            return { PadKey::Action::pad, pad };
    return {};
}

juce::String padKeyLabel (int pad)
{
    if (pad < 0 || pad >= 16)
        return {};
    return juce::String::charToString ((juce::juce_wchar) keysInGridOrder[pad]);
}
} // namespace qn
