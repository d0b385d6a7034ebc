#include "editor/PadsEditor.h"

#include <BinaryData.h>

#include "editor/Controls.h"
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
    setupKnob (fadeAllSlider, fadeAllLabel, "Fade All Time");

    auto& state = proc.parameters();
    fadeAllAttachment = std::make_unique<SliderAttachment> (state, ids::fadeAllTime, fadeAllSlider);

    fadeAllButton.setButtonText ("FADE ALL");
    addAndMakeVisible (fadeAllButton);
    fadeAllButton.onClick = [this] { proc.fadeAll(); };

    setupToggle (keepButton, "Keep playing", false);
    setupToggle (loopButton, "Loop", false);
    setupToggle (notrigButton, "No trigger", true);

    loadButton.setButtonText ("Load...");
    clearButton.setButtonText ("Clear");
    stopAllButton.setButtonText ("STOP ALL");
    stopAllButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff7a2230));
    for (auto* button : { &loadButton, &clearButton, &stopAllButton })
        addAndMakeVisible (button);
    loadButton.onClick = [this] { browse (selectedPad); };
    clearButton.onClick = [this] { clearClicked(); };
    stopAllButton.onClick = [this] { proc.stopAll(); };

    addAndMakeVisible (strip);
    strip.repaintInWindow = [this] (juce::Rectangle<int> area) { repaintArea (area); };
    addAndMakeVisible (presets);
    presets.onLoaded = [this]
    {
        select (selectedPad);
        repaintArea (getLocalBounds());
    };

    // Every control keeps its last drawing: a repaint of the window around it (a drag, a new
    // selection) then costs a copy, and each control draws itself again when it changes.
    for (auto* child : getChildren())
        if (child != &presets && child != &strip)
            child->setBufferedToImage (true);
    bufferControls (presets);

    proc.onPadLoaded ([this] (int pad) { followLoad (pad); });

    select (0);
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

bool PadsEditor::flag (ids::PerPad perPad, int pad) const
{
    return qn::isOn (proc.parameters().getRawParameterValue (perPad (pad))->load());
}

bool PadsEditor::hasContent (int pad) const
{
    return proc.padView (pad).hasContent();
}

void PadsEditor::clearClicked()
{
    if (selectedPad >= 0 && selectedPad < PadsProcessor::numPads)
        proc.clearPad (selectedPad);
    repaintArea (getLocalBounds());
}
} // namespace qn
