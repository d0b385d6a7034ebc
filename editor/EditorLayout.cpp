#include "editor/PadsEditor.h"

namespace qn
{
void PadsEditor::resized()
{
    presets.setBounds (352, 10, 402, 26);

    gainLabel.setBounds (784, 116, 178, 18);
    gainSlider.setBounds (821, 134, 104, 96);
    keepButton.setBounds (784, 238, 178, 28);
    loopButton.setBounds (784, 272, 178, 28);
    notrigButton.setBounds (784, 306, 178, 28);
    loadButton.setBounds (784, 340, 86, 26);
    clearButton.setBounds (876, 340, 86, 26);
    fadeAllLabel.setBounds (784, 396, 178, 18);
    fadeAllSlider.setBounds (821, 414, 104, 86);
    fadeAllButton.setBounds (784, 506, 178, 32);
    stopAllButton.setBounds (784, 546, 178, 32);

    strip.setBounds (OutputStrip::area());
}
} // namespace qn
