#include "ScreenInput.h"

namespace qn::test
{
ScreenInput::ScreenInput()
{
    rig.editor->addToDesktop (0);
    rig.editor->setVisible (true);
    pumpMessages();
    rig.editor->grabKeyboardFocus();
    pumpMessages();
    rig.proc.setKeysPlayPads (true);
    rig.tick();
}

ScreenInput::~ScreenInput()
{
    rig.editor->removeFromDesktop();
}

void ScreenInput::click (juce::Component& target, juce::Point<int> at)
{
    auto* peer = rig.editor->getPeer();
    const auto where = peer->globalToLocal (target.localPointToGlobal (at).toFloat());
    const auto now = juce::Time::currentTimeMillis();
    for (const auto& [mods, time] : { std::pair { juce::ModifierKeys::leftButtonModifier, now },
                                    std::pair { juce::ModifierKeys::noModifiers, now + 20 } })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys (mods),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    pumpMessages();
}

void ScreenInput::hover (juce::Component& target)
{
    auto* peer = rig.editor->getPeer();
    const auto where = peer->globalToLocal (target.localPointToGlobal (target.getLocalBounds().getCentre()).toFloat());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, juce::ModifierKeys(),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::Time::currentTimeMillis());
    pumpMessages();
}

void ScreenInput::type (const juce::KeyPress& key)
{
    rig.editor->getPeer()->handleKeyPress (key);
    rig.editor->keyStateChanged (false);
    pumpMessages();
}
} // namespace qn::test
