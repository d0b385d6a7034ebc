#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

#include "editor/Look.h"
#include "editor/OutputStrip.h"
#include "editor/PadPanel.h"
#include "editor/PresetBar.h"
#include "editor/TileLook.h"
#include "editor/WindowTick.h"
#include "plugin/player/PadsProcessor.h"

struct EditorProbe;

namespace qn
{
// The plug-in window's content: the pad grid, the selected pad's controls, the global
// controls, the presets and the measurement status, at 982 x 742.
class PadsEditor : public juce::Component,
                   public juce::FileDragAndDropTarget
{
public:
    explicit PadsEditor (PadsProcessor& p);
    ~PadsEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // One tick: mutes, measurement status, preset box, and a repaint of what would look
    // different from the last tick: the tiles, the selected pad's name, the trigger dot.
    // Every 50 ms, on the display's refresh while the window is on a screen.
    void tick();
    const WindowTick& ticks() const { return ticker; }
    void parentHierarchyChanged() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Makes `pad` the selected pad and binds the per-pad controls to it.
    void select (int pad);
    // True when the pad's switch is on.
    bool flag (ids::PerPad perPad, int pad) const;
    // Opens the file chooser for `pad`; the chosen files arrive later.
    void browse (int pad);
    // The pad whose tile holds p, or -1.
    int padAt (juce::Point<int> p) const;

    PresetBar& presetBar() { return presets; }
    OutputStrip& outputStrip() { return strip; }
    PadPanel& padPanel() { return panel; }
    int selected() const { return selectedPad; }

    // How the window asks the platform for files and for a yes or no. Tests put their own
    // in place; the chooser's results reach the editor only while that chooser is current.
    using FilesChosen = std::function<void (const juce::Array<juce::URL>&)>;
    std::function<void (juce::FileChooser&, const juce::String& title, FilesChosen)> openChooser;
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> askUser;
    // Told of every area of the window that is asked to redraw itself (the tests compare a
    // window updated this way with one drawn whole).
    std::function<void (juce::Rectangle<int>)> onRepaintArea;

private:
    friend struct ::EditorProbe;

    void clearClicked();
    void loadChosenFiles (int pad, const juce::Array<juce::URL>& results);
    void loadFiles (int firstPad, const juce::Array<juce::File>& files);
    void followLoad (int pad);
    void exchangePadParameters (int from, int to);
    void paintBackdrop (juce::Graphics& g);
    TileLook tileLook (int pad, const qn::PadView& view) const;
    void paintTile (juce::Graphics& g, int pad, const TileLook& look);
    void repaintArea (juce::Rectangle<int> area);
    void repaintTile (int pad);
    void repaintWhatChanged();
    void paintDragGhost (juce::Graphics& g);
    bool hasContent (int pad) const;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    PadsProcessor& proc;
    qn::Look look;
    juce::Image logo;
    int selectedPad = 0;
    int dropHoverPad = -1;
    int hoverClearPad = -1;
    int hoverHandlePad = -1;
    int dragFromPad = -1;
    int dragOverPad = -1;
    bool dragging = false;
    juce::Point<int> dragPos;
    std::unique_ptr<juce::FileChooser> chooser;
    PadPanel panel { proc };
    OutputStrip strip { proc };
    PresetBar presets { proc, askUser };
    // The surface under the tiles (background, logo, title) never changes: drawn once.
    juce::Image backdrop;
    // What the last tick found on screen.
    std::array<TileLook, PadsProcessor::numPads> shownTiles;
    WindowTick ticker { *this, [this] { tick(); } };
    // The selection the window's last load set, or -1: a pad that receives a file of it is
    // selected only while the user has not chosen another meanwhile.
    int loadSelection = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadsEditor)
};
} // namespace qn
