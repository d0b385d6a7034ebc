#include "editor/PadGeometry.h"
#include "editor/PadsEditor.h"

namespace qn
{
void PadsEditor::resized()
{
    grid.setBounds (getLocalBounds());
    tabs.setBounds (getLocalBounds());
    presets.setBounds (352, 10, 402, 26);
    panel.setBounds (window::panel());
    strip.setBounds (OutputStrip::area());
    loudness.setBounds (LoudnessTarget::area());
    inputs.setBounds (ShowInputs::area());
    remoteSwitch.setBounds (ShowRemote::area());
    files.setBounds (ShowFiles::area());
    lockSwitch.setBounds (ShowLock::area());
}
} // namespace qn
