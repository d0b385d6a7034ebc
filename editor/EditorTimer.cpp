#include "editor/PadsEditor.h"
#include "engine/MeasureEvaluation.h"

void PadsEditor::timerCallback()
{
    muteText();

    const auto state = proc.measureState.load();
    if (state == 1)
        measureNote = "Click " + juce::String (std::max (proc.clicksSent.load(), 1)) + " / 5";
    else if (state == 2)
        measureNote = qn::finishMeasurement (proc);
    measureButton.setEnabled (state != 1);
    measureLabel.setText (measureNote, juce::dontSendNotification);

    // A preset change made behind the window's back shows, but never under the user's typing.
    if (shownPresetName != proc.presetName && ! presetBox.hasKeyboardFocus (true))
        refreshPresets();

    repaint();
}
