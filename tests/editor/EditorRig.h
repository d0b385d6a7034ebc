#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

#include "../Fixtures.h"
#include "EditorProbe.h"

namespace qn::test
{
// A mouse event on `c` at `pos`, pressed at `down`, at the time `at` (now unless given).
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<int> pos, juce::ModifierKeys mods = {},
                             std::optional<juce::Point<int>> down = {}, std::optional<juce::Time> at = {});

// Clicks the button the way the framework does, and runs the click.
void click (juce::Button& button);

// Writes the image into the build folder's "renders", for a person to look at.
void keepRender (const juce::Image& image, const juce::String& name);

// A colour's distance from another, the largest difference of its four channels.
int colourDistance (juce::Colour a, juce::Colour b);

// Pixels of `image` inside `area` that differ from `background` by more than a little.
int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background);

// A prepared processor with its preset folder in a temporary folder, and a window on it
// whose file chooser and question box are the test's.
struct EditorRig
{
    EditorRig();
    ~EditorRig();

    // Opens a new window, as the host does when the user opens the plug-in again.
    void reopen();
    // A short audio file of `seconds` on `pad`, named `name`.wav.
    juce::File loadPad (int pad, const juce::String& name, double seconds = 1.0);
    juce::File audioFile (const juce::String& name, double seconds = 1.0);
    juce::Image render();
    juce::Colour pixel (const juce::Image& image, int x, int y) const { return image.getPixelAt (x, y); }

    void press (juce::Point<int> pos, juce::ModifierKeys mods = {});
    // A press on the grid whose event is dated `at`.
    void pressAt (juce::Point<int> pos, juce::Time at);
    void dragTo (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = {});
    void release (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods = {});
    void tick() { editor->tick(); }

    Harness harness;
    qn::PadsProcessor& proc;
    std::unique_ptr<qn::PadsEditor> editor;
    std::unique_ptr<EditorProbe> probe;

    // What the window asked the platform for.
    std::vector<juce::String> chooserTitles;
    std::vector<qn::PadsEditor::FilesChosen> chooserCallbacks;
    std::vector<juce::MessageBoxOptions> questions;
    std::vector<std::function<void (int)>> answers;

private:
    void open();
};
} // namespace qn::test
