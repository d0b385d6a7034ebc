#include "editor/PadsEditor.h"

#include <BinaryData.h>

#include "editor/Dialogs.h"
#include "editor/PadGeometry.h"
#include "editor/PadKeys.h"
#include "editor/Palette.h"
#include "engine/Levels.h"

namespace qn
{
PadsEditor::PadsEditor (PadsProcessor& p)
    : openChooser (openFilesWithDialog),
      openFolderChooser (openFolderWithDialog),
      askUser (askWithAlertWindow),
      proc (p)
{
    setLookAndFeel (&look);
    // Decoded for this window, not through the framework's image cache: the cache's purge timer
    // would still run when a host unloads the plug-in, and the framework asserts on that.
    logo = juce::ImageFileFormat::loadFrom (BinaryData::logo_png, BinaryData::logo_pngSize);

    addAndMakeVisible (grid);
    addAndMakeVisible (tabs);
    tabs.repaintInWindow = [this] (juce::Rectangle<int> area) { repaintArea (area); };
    tabs.onPageShown = [this] { followPage(); };
    tabs.takePress = [this] (int target) { return inputs.pick (target); };
    grid.onSelect = [this] (int pad) { select (pad); };
    grid.repaintInWindow = [this] (juce::Rectangle<int> area) { repaintArea (area); };
    addAndMakeVisible (panel);
    panel.onLoad = [this] { grid.browse (selectedPad); };
    panel.onClear = [this] { clearClicked(); };
    panel.onCue = [this] { editCue(); };
    addAndMakeVisible (lockSwitch);
    panel.repaintInWindow = [this] (juce::Rectangle<int> area) { repaintArea (area); };
    addAndMakeVisible (strip);
    strip.repaintInWindow = [this] (juce::Rectangle<int> area) { repaintArea (area); };
    addAndMakeVisible (presets);
    addAndMakeVisible (loudness);
    addAndMakeVisible (inputs);
    addAndMakeVisible (remoteSwitch);
    addAndMakeVisible (files);
    grid.onMissingPressed = [this] (int pad) { files.offerRelink (pad); };
    grid.onPresetDropped = [this] (const juce::File& preset) { presets.open (preset); };
    // While MIDI learn is on, a click on a pad or a global button picks it instead of acting.
    grid.takePress = [this] (int pad) { return inputs.pick (pad % padsPerPage); };
    for (auto [button, target] : { std::pair { &panel.fadeAllButton(), midiTarget::fadeAll },
                                   std::pair { &panel.stopAllButton(), midiTarget::stopAll },
                                   std::pair { &strip.measureButton(), midiTarget::measure } })
        button->onClick = [this, target = target, act = button->onClick]
        {
            if (! inputs.pick (target) && act)
                act();
        };
    // The window holds the keys; its keeper brings them back after a click on a control.
    setWantsKeyboardFocus (true);
    presets.onLoaded = [this]
    {
        select (selectedPad);
        repaintArea (getLocalBounds());
    };

    proc.show().onPadLoaded ([this] (int pad) { grid.followLoad (pad); });

    select (proc.show().pages().firstPad());
    setSize (982, 742);
    ticker.followScreen();
}

PadsEditor::~PadsEditor()
{
    // The loads go on without the window.
    proc.show().onPadLoaded (nullptr);
    setLookAndFeel (nullptr);
}

void PadsEditor::select (int pad)
{
    if (cueEdit != nullptr && cueEdit->pad() != pad)
        closeCue();
    selectedPad = pad;
    grid.setSelected (pad);
    panel.select (pad);
    repaintArea (getLocalBounds());
}

bool PadsEditor::keyPressed (const juce::KeyPress& key)
{
    // The arrows nudge a trim point chosen in the cue box, whether or not keys play pads.
    if (cueEdit != nullptr && cueEdit->trimView().nudge (key))
        return true;
    if (! proc.keysPlayPads())
        return false;
    const auto what = padKeyFor (key);
    if (what.action == PadKey::Action::none)
        return false;
    if (keysHeld.contains (key.getKeyCode()))
        return true;
    keysHeld.add (key.getKeyCode());

    switch (what.action)
    {
        case PadKey::Action::fadeAll:
            proc.commands().send (qn::ShowCommand::fadeAll());
            break;
        case PadKey::Action::stopAll:
            proc.commands().send (qn::ShowCommand::stopAll());
            break;
        case PadKey::Action::pad:
        {
            const auto pad = proc.show().pages().firstPad() + what.pad;
            select (pad);
            const auto view = proc.show().padView (pad);
            if (view.hasContent() && ! view.missing)
                proc.commands().send (qn::ShowCommand::fire (pad));
            break;
        }
        case PadKey::Action::page:
            proc.commands().send (qn::ShowCommand::page (what.pad));
            followPage();
            break;
        case PadKey::Action::pageStep:
            proc.commands().send (qn::ShowCommand::pageStep (what.pad));
            followPage();
            break;
        case PadKey::Action::none:
            break;
    }
    return true;
}

bool PadsEditor::keyInDialog (const juce::KeyPress& key)
{
    if (! proc.keysPlayPads())
        return false;
    switch (padKeyFor (key).action)
    {
        case PadKey::Action::fadeAll:
            proc.commands().send (qn::ShowCommand::fadeAll());
            return true;
        case PadKey::Action::stopAll:
            proc.commands().send (qn::ShowCommand::stopAll());
            return true;
        case PadKey::Action::pad:
        case PadKey::Action::page:
        case PadKey::Action::pageStep:
        case PadKey::Action::none:
            break;
    }
    return false;
}

bool PadsEditor::keyStateChanged (bool)
{
    // The framework does not say which key changed, so each listed code is checked against the
    // keyboard. Dropping a released code lets its next press fire again.
    keysHeld.removeIf ([] (int code) { return ! juce::KeyPress::isKeyCurrentlyDown (code); });
    return false;
}

void PadsEditor::editCue()
{
    if (grid.refusedWhileLocked (selectedPad))
        return;
    closeCue();
    cueEdit = std::make_unique<CueEditor> (proc, selectedPad);
    // Over the tiles' last column, beside the panel's Cue... button and above the outputs.
    cueEdit->setBounds (window::panel().getX() - 8 - CueEditor::width, 304, CueEditor::width, CueEditor::height);
    // Closed after the click that asked for it has been handled.
    cueEdit->onDone = [this] { juce::MessageManager::callAsync ([self = juce::Component::SafePointer<PadsEditor> (this)]
                                                                 { if (self != nullptr) self->closeCue(); }); };
    addAndMakeVisible (*cueEdit);
}

void PadsEditor::closeCue()
{
    if (cueEdit == nullptr)
        return;
    repaintArea (cueEdit->getBounds());
    cueEdit.reset();
}

CueEditor* PadsEditor::cueEditor() const
{
    return cueEdit.get();
}

bool PadsEditor::flag (ids::PerPad perPad, int pad) const
{
    // perPad builds the parameter's id from the pad number. The pad must be a real one, because an
    // id without a parameter gives a null pointer here.
    return qn::isOn (proc.parameters().getRawParameterValue (perPad (pad))->load());
}

void PadsEditor::followPage()
{
    // The selection keeps its place on the page shown, so that the panel shows a pad in view.
    const auto first = proc.show().pages().firstPad();
    if (selectedPad / padsPerPage != first / padsPerPage)
        select (first + selectedPad % padsPerPage);
    tabs.tick();
    grid.tick();
}

void PadsEditor::clearClicked()
{
    grid.clear (selectedPad);
    repaintArea (getLocalBounds());
}

void PadsEditor::paintBackdrop (juce::Graphics& g)
{
    // This fill has to come first and cover everything: the cached image is created without
    // clearing its pixels.
    g.fillAll (qn::kBg);

    if (logo.isValid())
        g.drawImage (logo, juce::Rectangle<float> (12.0f, 12.0f, 166.0f, (float) std::max (0, getHeight() - 24)),
                     juce::RectanglePlacement::centred);

    g.setColour (qn::kCyan);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText ("Vorrel", 198, 0, 300, 44, juce::Justification::centredLeft, true);
}

void PadsEditor::paint (juce::Graphics& g)
{
    // The tick repaints the whole window 20 times a second: the part that never changes
    // is drawn once, at the scale the window is shown at.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Rounded up to whole pixels: 982 x 742 at a scale of 1.25 is 1227.5 x 927.5, which gives 1228
    // x 928.
    const auto size = (getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
    // The size in pixels decides whether the cache still fits, so a move to a display with another
    // scale redraws it. The first paint finds an empty image and fills it.
    if (backdrop.getBounds() != size)
    {
        backdrop = juce::Image (juce::Image::RGB, std::max (1, size.getWidth()), std::max (1, size.getHeight()), false);
        juce::Graphics cached (backdrop);
        cached.addTransform (juce::AffineTransform::scale (scale));
        paintBackdrop (cached);
    }
    // Brings the pixels back to the window's units, since the context applies its own scale again.
    // In the example above the factor is 982 / 1228, slightly under 0.8, which absorbs the
    // rounding.
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale ((float) getWidth() / (float) backdrop.getWidth(),
                                                                    (float) getHeight() / (float) backdrop.getHeight()));

}
} // namespace qn
