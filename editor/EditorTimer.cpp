#include "editor/PadsEditor.h"

#include "editor/LiveControls.h"

namespace qn
{
void PadsEditor::parentHierarchyChanged()
{
    ticker.followScreen();
}

void PadsEditor::tick()
{
    strip.tick();
    presets.tick();
    panel.tick();
    inputs.tick();
    remoteSwitch.tick();
    files.tick();
    lockSwitch.tick();
    if (cueEdit != nullptr && proc.show().isLocked())
        closeCue();
    else if (cueEdit != nullptr)
        cueEdit->follow();
    followPage();
    LiveControls::gateCurrentModal();
}

void PadsEditor::repaintArea (juce::Rectangle<int> area)
{
    repaint (area);
    if (onRepaintArea)
        onRepaintArea (area);
}
} // namespace qn
