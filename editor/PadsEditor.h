#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "editor/KeyFocus.h"
#include "editor/LiveControls.h"
#include "editor/Look.h"
#include "editor/LoudnessTarget.h"
#include "editor/OutputStrip.h"
#include "editor/PadGrid.h"
#include "editor/PadPanel.h"
#include "editor/CueEditor.h"
#include "editor/PageTabs.h"
#include "editor/ShowLock.h"
#include "editor/PresetBar.h"
#include "editor/ShowFiles.h"
#include "editor/ShowInputs.h"
#include "editor/ShowRemote.h"
#include "editor/WindowTick.h"
#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The plug-in window's content at 982 x 742: on a backdrop of the logo and the title, the pad
// grid, the selected pad's panel, the outputs and measure strip, the preset bar and the loudness
// target. It holds the selection and ticks its parts.
class PadsEditor : public juce::Component
{
public:
    explicit PadsEditor (PadsProcessor& p);
    ~PadsEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // While "KEYS" is on, the keys of PadKeys.h fire the pads (as a click does, but an empty or
    // missing pad is only selected: no file dialog opens from a key mid-show) and fade or stop
    // all. A key held down fires once; its repeats are swallowed until it is let go.
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;

    // One tick: mutes, measurement status, preset box, and a repaint of what would look
    // different from the last tick: the tiles, the selected pad's name, the trigger dot.
    // Every 50 ms, on the display's refresh while the window is on a screen.
    void tick();
    const WindowTick& ticks() const { return ticker; }
    void parentHierarchyChanged() override;

    // Makes `pad` the selected pad and binds the per-pad controls to it.
    void select (int pad);
    // True when the pad's switch is on.
    bool flag (ids::PerPad perPad, int pad) const;
    PadGrid& padGrid() { return grid; }
    PageTabs& pageTabs() { return tabs; }
    PresetBar& presetBar() { return presets; }
    OutputStrip& outputStrip() { return strip; }
    PadPanel& padPanel() { return panel; }
    LoudnessTarget& loudnessTarget() { return loudness; }
    ShowInputs& showInputs() { return inputs; }
    ShowFiles& showFiles() { return files; }
    ShowRemote& showRemote() { return remoteSwitch; }
    ShowLock& showLock() { return lockSwitch; }
    // Opens the selected pad's cue beside the panel, unless LOCK is on (the tile says "Locked");
    // another pad selected or the page turned closes it.
    void editCue();
    void closeCue();
    // The cue being edited, while its box is open.
    CueEditor* cueEditor() const;
    int selected() const { return selectedPad; }

    // How the window asks the platform for files and for a yes or no. Tests put their own
    // in place; the chooser's results reach the editor only while that chooser is current.
    using FilesChosen = PadGrid::FilesChosen;
    PadGrid::OpenChooser openChooser;
    // The same for a folder.
    PadGrid::OpenChooser openFolderChooser;
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> askUser;
    // Told of every area of the window that is asked to redraw itself (the tests compare a
    // window updated this way with one drawn whole).
    std::function<void (juce::Rectangle<int>)> onRepaintArea;

private:
    void clearClicked();
    // After the page turned (by any input): the selection moves to its place on the page shown.
    void followPage();
    // Esc and Shift+Esc while a dialog or a menu is in front, when the keys play the show.
    bool keyInDialog (const juce::KeyPress& key);
    void paintBackdrop (juce::Graphics& g);
    void repaintArea (juce::Rectangle<int> area);

    PadsProcessor& proc;
    qn::Look look;
    juce::Image logo;
    int selectedPad = 0;
    // Beneath the others: the panel and the strip cover the ghost of a dragged pad.
    PadGrid grid { proc, openChooser };
    PageTabs tabs { proc };
    PadPanel panel { proc };
    OutputStrip strip { proc };
    PresetBar presets { proc, askUser, openChooser };
    LoudnessTarget loudness { proc.parameters() };
    ShowInputs inputs { proc };
    ShowRemote remoteSwitch { proc };
    ShowFiles files { proc, openChooser, openFolderChooser, askUser };
    ShowLock lockSwitch { proc };
    std::unique_ptr<CueEditor> cueEdit;
    // The keys stay with the window after a click on any of its controls.
    KeyKeeper keeper { *this };
    // FADE ALL and STOP ALL, by click and by key, above every dialog and menu.
    LiveControls liveControls { { &panel.fadeAllButton(), &panel.stopAllButton() },
                                [this] (const juce::KeyPress& key) { return keyInDialog (key); } };
    // Key codes pressed and not yet let go.
    juce::Array<int> keysHeld;
    // The surface under the tiles (background, logo, title) never changes: drawn once.
    juce::Image backdrop;
    WindowTick ticker { *this, [this] { tick(); } };
    // The controls' tooltips, inside the window (a plug-in's window is the host's child).
    juce::TooltipWindow tooltips { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsEditor)
};
} // namespace qn
