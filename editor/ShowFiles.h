#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "editor/PadGrid.h"
#include "plugin/player/PadsProcessor.h"

namespace qn
{
// The show's files, in the column under the logo: how many pads miss their file, RELINK
// (search a folder for them; Stop while it searches) and COLLECT (copy the set into a folder
// with a preset that travels; Stop while it copies). A missing pad clicked offers the same
// for that pad, or its file picked by hand. Files of a missing pad's name that may not be its
// file are listed and loaded only when the user says so. Message thread.
class ShowFiles : public juce::Component
{
public:
    using AskUser = std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)>;

    // Where it lies in the window.
    static juce::Rectangle<int> area() { return { 14, 458, 170, 132 }; }

    // The choosers and the question box are read at each use, so that their owner may
    // replace them meanwhile.
    ShowFiles (PadsProcessor& p, const PadGrid::OpenChooser& openFiles, const PadGrid::OpenChooser& openFolder,
               const AskUser& askUser);

    // Offers a missing pad's ways back: a folder to search, or its file picked by hand.
    void offerRelink (int pad);
    // Shows the work's progress and answers its outcome.
    void tick();
    void resized() override;

    juce::TextButton& relinkButton() { return relink; }
    juce::TextButton& collectButton() { return collect; }
    juce::String statusText() const { return status.getText(); }

private:
    void relinkClicked();
    void collectClicked();
    // Opens a chooser through `opener`; only the latest delivers its first local file.
    void choose (const PadGrid::OpenChooser& opener, const juce::String& title, std::function<void (const juce::File&)> chosen);
    void answerRelink (const qn::Show::RelinkReport& report);
    void answerCollect (const qn::CollectSet::Outcome& outcome);
    void tell (const juce::String& title, const juce::String& message);

    PadsProcessor& proc;
    const PadGrid::OpenChooser& openFiles;
    const PadGrid::OpenChooser& openFolder;
    const AskUser& ask;
    juce::Label status;
    juce::TextButton relink, collect;
    // What the last search or collect came to, shown while nothing else is to say.
    juce::String lastOutcome;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE (ShowFiles)
};
} // namespace qn
