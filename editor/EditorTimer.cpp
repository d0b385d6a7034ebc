#include "editor/PadsEditor.h"

void PadsEditor::timerCallback()
{
    muteText();

    const auto state = proc.measureState();
    if (state == qn::MeasureState::running)
        measureNote = "Click " + juce::String (std::max (proc.clicksSent(), 1)) + " / 5";
    else if (state == qn::MeasureState::finished)
        measureNote = proc.finishMeasurement();
    measureButton.setEnabled (state != qn::MeasureState::running);
    measureLabel.setText (measureNote, juce::dontSendNotification);

    // A preset change made behind the window's back shows, but never under the user's typing.
    if (shownPresetName != proc.presetName() && ! presetBox.hasKeyboardFocus (true))
        refreshPresets();

    repaint();
}
