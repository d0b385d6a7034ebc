#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/PadGrid.h"
#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The preset bar along the window's top: the preset box (type a name, pick one to load it, or
// "Open..." a preset file from anywhere), Save (which adds an opened preset to the presets
// too), and Delete (which asks first). It shows the current preset, following a change made
// behind its back (a session restore), but never under the user's typing. Message thread.
class PresetBar : public juce::Component
{
public:
    using AskUser = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;

    // `askUser` and `openChooser` are read at each use, so that their owner may replace them
    // meanwhile.
    PresetBar (PadsProcessor& p, const AskUser& askUser, const PadGrid::OpenChooser& openChooser);

    // Opens a preset file from anywhere; told to onLoaded when it loaded.
    void open (const juce::File& preset);
    // The box's item that opens a preset file.
    static constexpr int openItemId = 1'000'000;

    // Told after a preset was loaded from the box.
    std::function<void()> onLoaded;

    // Refills the box from the preset folder and shows the current preset; never loads.
    void refresh();
    // Shows a preset change made behind the box's back, unless the user is typing in it.
    void tick();

    juce::ComboBox& box() { return presetBox; }
    juce::TextButton& saveButton() { return save; }
    juce::TextButton& deleteButton() { return remove; }
    const juce::String& shownName() const { return shownPresetName; }

    void resized() override;

private:
    void chosen();
    // The current preset's name as the box shows it: an opened file's with its folder.
    juce::String label() const;
    // While LOCK is on: the box says "Locked", and true.
    bool refusedWhileLocked();
    void openClicked();
    void saveClicked();
    void deleteClicked();

    PadsProcessor& proc;
    const AskUser& ask;
    const PadGrid::OpenChooser& openChooser;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::ComboBox presetBox;
    juce::TextButton save, remove;
    juce::String shownPresetName;
    // While the box says "Locked": until when.
    double lockedNoteUntilMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (PresetBar)
};
} // namespace qn
