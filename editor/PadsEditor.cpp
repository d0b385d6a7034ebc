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

    addAndMakeVisible (panel);
    panel.onLoad = [this] { browse (selectedPad); };
    panel.onClear = [this] { clearClicked(); };
    panel.repaintInWindow = [this] (juce::Rectangle<int> area) { repaintArea (area); };
    addAndMakeVisible (strip);
    strip.repaintInWindow = [this] (juce::Rectangle<int> area) { repaintArea (area); };
    addAndMakeVisible (presets);
    presets.onLoaded = [this]
    {
        select (selectedPad);
        repaintArea (getLocalBounds());
    };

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

void PadsEditor::select (int pad)
{
    selectedPad = pad;
    panel.select (pad);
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
