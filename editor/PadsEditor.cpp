#include "editor/PadsEditor.h"

#include <BinaryData.h>

#include "editor/Palette.h"
#include "engine/Levels.h"

namespace qn
{
namespace
{
void openWithDialog (juce::FileChooser& chooser, const juce::String&, PadsEditor::FilesChosen chosen)
{
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::canSelectMultipleItems;
    chooser.launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& done)
                         { chosen (done.getURLResults()); });
}

void askWithAlertWindow (const juce::MessageBoxOptions& options, std::function<void (int)> answered)
{
    juce::AlertWindow::showAsync (options, std::move (answered));
}
} // namespace

PadsEditor::PadsEditor (PadsProcessor& p)
    : openChooser (openWithDialog),
      askUser (askWithAlertWindow),
      proc (p)
{
    setLookAndFeel (&look);
    // Decoded for this window, not through the framework's image cache: the cache's purge timer
    // would still run when a host unloads the plug-in, and the framework asserts on that.
    logo = juce::ImageFileFormat::loadFrom (BinaryData::logo_png, BinaryData::logo_pngSize);

    setupKnob (gainSlider, gainLabel, "Gain");
    setupKnob (fadeSlider, fadeLabel, "Fade Out");
    setupKnob (mainSlider, mainLabel, "Main Out");
    setupKnob (delaySlider, delayLabel, "Delay");
    setupKnob (fineSlider, fineLabel, "Fine");
    setupKnob (speakerSlider, speakerLabel, "Speaker");
    setupKnob (fadeAllSlider, fadeAllLabel, "Fade All Time");

    auto& state = proc.parameters();
    fadeAllAttachment = std::make_unique<SliderAttachment> (state, ids::fadeAllTime, fadeAllSlider);

    measureButton.setButtonText ("MEASURE");
    addAndMakeVisible (measureButton);
    measureButton.onClick = [this] { measureClicked(); };

    measureLabel.setJustificationType (juce::Justification::centred);
    measureLabel.setFont (juce::Font (10.5f));
    measureLabel.setColour (juce::Label::textColourId, qn::kCream.withAlpha ((juce::uint8) 0xcc));
    measureLabel.setMinimumHorizontalScale (0.7f);
    addAndMakeVisible (measureLabel);

    fadeAllButton.setButtonText ("FADE ALL");
    addAndMakeVisible (fadeAllButton);
    fadeAllButton.onClick = [this] { proc.fadeAll(); };

    delayAttachment = std::make_unique<SliderAttachment> (state, ids::delay, delaySlider);
    fineAttachment = std::make_unique<SliderAttachment> (state, ids::fine, fineSlider);
    speakerAttachment = std::make_unique<SliderAttachment> (state, ids::speaker, speakerSlider);

    setupToggle (duckButton, "Automixer Trigger", false);
    duckAttachment = std::make_unique<ButtonAttachment> (state, ids::duck, duckButton);

    groupBox.addItemList ({ "A", "B", "C", "D" }, 1);
    addAndMakeVisible (groupBox);
    groupAttachment = std::make_unique<ComboBoxAttachment> (state, ids::group, groupBox);

    groupLabel.setText ("Group", juce::dontSendNotification);
    groupLabel.setFont (juce::Font (13.0f));
    addAndMakeVisible (groupLabel);

    fadeAttachment = std::make_unique<SliderAttachment> (state, ids::fade, fadeSlider);
    mainAttachment = std::make_unique<SliderAttachment> (state, ids::mainOut, mainSlider);

    setupToggle (keepButton, "Keep playing", false);
    setupToggle (loopButton, "Loop", false);
    setupToggle (notrigButton, "No trigger", true);

    // The two output levels show on the mute buttons instead.
    mainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setupToggle (mainMuteButton, {}, true);
    speakerSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setupToggle (speakerMuteButton, {}, true);

    mainMuteAttachment = std::make_unique<ButtonAttachment> (state, ids::mainMute, mainMuteButton);
    speakerMuteAttachment = std::make_unique<ButtonAttachment> (state, ids::speakerMute, speakerMuteButton);

    loadButton.setButtonText ("Load...");
    clearButton.setButtonText ("Clear");
    stopAllButton.setButtonText ("STOP ALL");
    stopAllButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff7a2230));
    for (auto* button : { &loadButton, &clearButton, &stopAllButton })
        addAndMakeVisible (button);
    loadButton.onClick = [this] { browse (selectedPad); };
    clearButton.onClick = [this] { clearClicked(); };
    stopAllButton.onClick = [this] { proc.stopAll(); };

    addAndMakeVisible (presets);
    presets.onLoaded = [this]
    {
        select (selectedPad);
        repaintArea (getLocalBounds());
    };

    // Every control keeps its last drawing: a repaint of the window around it (a drag, a new
    // selection) then costs a copy, and each control draws itself again when it changes.
    for (auto* child : getChildren())
        for (auto* control : child == &presets ? presets.getChildren() : juce::Array<juce::Component*> { child })
            control->setBufferedToImage (true);

    proc.onPadLoaded ([this] (int pad) { followLoad (pad); });

    select (0);
    muteText();
    setSize (982, 742);
    ticker.followScreen();
}

PadsEditor::~PadsEditor()
{
    // The loads go on without the window.
    proc.onPadLoaded (nullptr);
    setLookAndFeel (nullptr);
}

void PadsEditor::setupKnob (juce::Slider& slider, juce::Label& label, const juce::String& caption)
{
    qn::styleKnob (slider, label, caption, 76, 18, 13.0f);
    addAndMakeVisible (slider);
    addAndMakeVisible (label);
}

void PadsEditor::setupToggle (juce::TextButton& button, const juce::String& text, bool blueWhenOn)
{
    button.setClickingTogglesState (true);
    if (text.isNotEmpty())
        button.setButtonText (text);
    if (blueWhenOn)
    {
        button.setColour (juce::TextButton::buttonOnColourId, qn::kBlue);
        button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
    addAndMakeVisible (button);
}

void PadsEditor::select (int pad)
{
    selectedPad = pad;
    // Every old binding goes before the first new one, so the controls jumping to the new
    // pad's values cannot write into the previous pad's parameters.
    gainAttachment.reset();
    keepAttachment.reset();
    loopAttachment.reset();
    notrigAttachment.reset();

    auto& state = proc.parameters();
    notrigAttachment = std::make_unique<ButtonAttachment> (state, ids::noTrigger (pad), notrigButton);
    gainAttachment = std::make_unique<SliderAttachment> (state, ids::gain (pad), gainSlider);
    keepAttachment = std::make_unique<ButtonAttachment> (state, ids::keep (pad), keepButton);
    loopAttachment = std::make_unique<ButtonAttachment> (state, ids::loop (pad), loopButton);
    repaintArea (getLocalBounds());
}

void PadsEditor::muteText()
{
    const std::pair<juce::TextButton*, juce::Slider*> pairs[] = { { &mainMuteButton, &mainSlider },
                                                                  { &speakerMuteButton, &speakerSlider } };
    for (auto [button, slider] : pairs)
    {
        const auto muted = button->getToggleState();
        const auto text = muted ? juce::String ("MUTE") : slider->getTextFromValue (slider->getValue());
        if (button->getButtonText() != text)
            button->setButtonText (text);
        const auto opacity = muted ? 0.35f : 1.0f;
        if (slider->getAlpha() != opacity)
            slider->setAlpha (opacity);
    }
}

bool PadsEditor::flag (ids::PerPad perPad, int pad) const
{
    return qn::isOn (proc.parameters().getRawParameterValue (perPad (pad))->load());
}

bool PadsEditor::hasContent (int pad) const
{
    return proc.padView (pad).hasContent();
}

void PadsEditor::measureClicked()
{
    const auto* speaker = proc.getBusCount (false) >= 2 ? proc.getBus (false, 1) : nullptr;
    if (speaker != nullptr && speaker->getNumberOfChannels() > 0)
    {
        proc.startMeasurement();
        measureNote = "Listening...";
    }
    else
    {
        measureNote = "No Speaker output";
    }
}

void PadsEditor::clearClicked()
{
    if (selectedPad >= 0 && selectedPad < PadsProcessor::numPads)
        proc.clearPad (selectedPad);
    repaintArea (getLocalBounds());
}
} // namespace qn
