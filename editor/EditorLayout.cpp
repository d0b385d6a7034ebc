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

    // The bottom row: five 108 px columns at a 112 px pitch. The first four knobs give up
    // 20 px at the bottom to the button or status line under them.
    const std::pair<juce::Label*, juce::Slider*> row[] = { { &delayLabel, &delaySlider },
                                                           { &fineLabel, &fineSlider },
                                                           { &mainLabel, &mainSlider },
                                                           { &speakerLabel, &speakerSlider },
                                                           { &fadeLabel, &fadeSlider } };
    for (int column = 0; column < 5; ++column)
    {
        const auto x = 198 + 112 * column;
        row[column].first->setBounds (x, 616, 108, 18);
        juce::Rectangle<int> knob (x, 634, 108, 92);
        if (column < 4)
            knob.setHeight (std::max (0, knob.getHeight() - 20));
        row[column].second->setBounds (knob);
    }
    const auto under = [] (const juce::Slider& knob, int dx, int width)
    { return juce::Rectangle<int> (knob.getX() + dx, knob.getBottom() + 1, width, 19); };
    measureButton.setBounds (under (delaySlider, 16, 76));
    measureLabel.setBounds (under (fineSlider, -4, 116));
    mainMuteButton.setBounds (under (mainSlider, 16, 76));
    speakerMuteButton.setBounds (under (speakerSlider, 16, 76));

    duckButton.setBounds (784, 638, 178, 28);
    groupLabel.setBounds (784, 678, 60, 26);
    groupBox.setBounds (846, 678, 116, 26);
}
} // namespace qn
