#include "editor/ShowFiles.h"

#include "editor/Controls.h"
#include "editor/Dialogs.h"
#include "engine/state/PathNames.h"

namespace qn
{
namespace
{
juce::String count (int n, const char* one, const char* many)
{
    return juce::String (n) + " " + (n == 1 ? one : many);
}

// Rounds up, so a file of 1 byte reads as 1 KB and one of 1025 bytes as 2 KB. A negative size
// stands for an unknown one.
juce::String kilobytes (int64_t bytes)
{
    return bytes < 0 ? juce::String ("?") : juce::String ((bytes + 1023) / 1024) + " KB";
}

// At most this many files are listed in one question; the rest are counted.
constexpr int listedAtMost = 8;
} // namespace

ShowFiles::ShowFiles (PadsProcessor& p, const PadGrid::OpenChooser& files, const PadGrid::OpenChooser& folder,
                      const AskUser& askUser)
    : proc (p),
      openFiles (files),
      openFolder (folder),
      ask (askUser)
{
    status.setFont (juce::Font (12.5f));
    status.setJustificationType (juce::Justification::centred);
    status.setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (status);

    relink.setButtonText ("RELINK");
    relink.setTooltip ("Search a folder and its subfolders for the missing files; the very same files are loaded at once");
    relink.onClick = [this] { relinkClicked(); };
    addChildComponent (relink);

    collect.setButtonText ("COLLECT");
    collect.setTooltip ("Copy every pad's file into a folder, with a preset that opens the set from wherever the folder goes");
    collect.onClick = [this] { collectClicked(); };
    addAndMakeVisible (collect);

    for (auto* button : { &relink, &collect })
        button->setWantsKeyboardFocus (false);
    // Gives the status line and both buttons their first state without waiting for the owner's
    // first call.
    tick();
}

void ShowFiles::resized()
{
    status.setBounds (0, 0, getWidth(), 34);
    relink.setBounds (10, 36, getWidth() - 20, 26);
    collect.setBounds (10, 100, getWidth() - 20, 26);
}

void ShowFiles::tick()
{
    if (const auto report = proc.show().takeRelinkReport())
        answerRelink (*report);
    if (const auto outcome = proc.show().takeCollectReport())
        answerCollect (*outcome);

    const auto work = proc.show().fileWork();
    const auto missing = proc.show().missingPads();
    juce::String text;
    auto colour = kCream.withAlpha (0.8f);
    if (work == qn::Show::FileWork::searching)
        text = "Searching... " + count ((int) juce::jmin<int64_t> (proc.show().entriesSearched(), 999'999'999), "file", "files");
    else if (work == qn::Show::FileWork::collecting)
        text = "Collecting... " + juce::String (juce::roundToInt (100.0 * proc.show().collectProgress())) + "%";
    else if (missing > 0)
    {
        text = count (missing, "file missing", "files missing");
        colour = kOrange;
    }
    else
        text = lastOutcome;

    if (status.getText() != text)
        status.setText (text, juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, colour);

    relink.setVisible (work == qn::Show::FileWork::searching || (work == qn::Show::FileWork::none && missing > 0));
    relink.setButtonText (work == qn::Show::FileWork::searching ? "Stop" : "RELINK");
    collect.setButtonText (work == qn::Show::FileWork::collecting ? "Stop" : "COLLECT");
    collect.setEnabled (work != qn::Show::FileWork::searching);
}

void ShowFiles::choose (const PadGrid::OpenChooser& opener, const juce::String& title,
                        std::function<void (const juce::File&)> chosen)
{
    auto replacement = std::make_unique<juce::FileChooser> (title, chooserFolder(), "*", true);
    // Destroying the previous chooser drops its callback: an earlier dialog cannot deliver.
    std::swap (chooser, replacement);
    replacement.reset();
    const auto* current = chooser.get();
    opener (*chooser, title, [self = juce::Component::SafePointer<ShowFiles> (this), current, chosen] (
                                 const juce::Array<juce::URL>& results)
            {
                if (self == nullptr || self->chooser.get() != current || results.isEmpty() || ! results[0].isLocalFile())
                    return;
                chosen (results[0].getLocalFile());
            });
}

void ShowFiles::relinkClicked()
{
    if (proc.show().fileWork() == qn::Show::FileWork::searching)
    {
        proc.show().stopFileWork();
        return;
    }
    if (proc.show().isLocked())
    {
        lastOutcome = "Locked";
        tick();
        return;
    }
    choose (openFolder, "Search a folder for the missing files", [this] (const juce::File& folder)
                  {
                      // LOCK may have been switched on while the dialog was open.
                      if (proc.show().isLocked())
                          return;
                      lastOutcome.clear();
                      proc.show().relink (folder);
                      tick();
                  });
}

void ShowFiles::offerRelink (int pad)
{
    const auto& content = proc.show().pads().content (pad);
    const auto name = fileNameOfPath (content.path);
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("\"" + name + "\" is missing")
                             .withMessage ("Pad " + juce::String (pad + 1) + " had \"" + content.path
                                           + "\". Search a folder for it (every other missing file found there is loaded too), or pick the file yourself.")
                             .withButton ("Search a folder...")
                             .withButton ("Choose the file...")
                             .withButton ("Cancel")
                             .withAssociatedComponent (getParentComponent() != nullptr ? getParentComponent() : this);
    ask (options, [self = juce::Component::SafePointer<ShowFiles> (this), pad] (int result)
         {
             if (self == nullptr)
                 return;
             if (result == 1)
             {
                 self->choose (self->openFolder, "Search a folder for pad " + juce::String (pad + 1) + "'s file", [self] (const juce::File& folder)
                                     {
                                         if (self->proc.show().isLocked())
                                             return;
                                         self->lastOutcome.clear();
                                         self->proc.show().relink (folder);
                                         self->tick();
                                     });
             }
             else if (result == 2)
             {
                 self->choose (self->openFiles, "Choose the file for pad " + juce::String (pad + 1),
                               [self, pad] (const juce::File& file)
                               {
                                   if (! self->proc.show().isLocked())
                                       self->proc.show().relinkPadTo (pad, file);
                               });
             }
         });
}

void ShowFiles::answerRelink (const qn::Show::RelinkReport& report)
{
    const auto& search = report.search;
    lastOutcome = search.stopped ? "Search stopped" : report.relinked > 0 ? "Found " + count (report.relinked, "file", "files") : "Nothing found";
    if (search.foldersSkipped > 0 && ! search.stopped)
        lastOutcome << " (" << count (search.foldersSkipped, "folder", "folders") << " unreadable)";
    if (search.filesUnusable > 0)
        lastOutcome << " (" << count (search.filesUnusable, "path", "paths") << " not UTF-8)";
    if (report.similar.empty())
        return;

    juce::String list;
    for (size_t i = 0; i < report.similar.size() && (int) i < listedAtMost; ++i)
    {
        const auto& found = report.similar[i];
        const auto& before = proc.show().pads().content (found.pad).print;
        list << "Pad " << (found.pad + 1) << ": " << found.file.getFullPathName() << "  ("
             << kilobytes (found.print.has_value() ? found.print->bytes : -1) << ", was "
             << (before.has_value() ? kilobytes (before->bytes) : juce::String ("unknown")) << ")\n";
    }
    if ((int) report.similar.size() > listedAtMost)
        list << "and " << count ((int) report.similar.size() - listedAtMost, "more", "more") << "\n";

    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Same name, maybe not the same file")
                             .withMessage ("These files have the missing files' names, but their content is not known to be the same:\n\n"
                                           + list + "\nLoad them anyway?")
                             .withButton ("Load them")
                             .withButton ("Leave them missing")
                             .withAssociatedComponent (getParentComponent() != nullptr ? getParentComponent() : this);
    ask (options, [self = juce::Component::SafePointer<ShowFiles> (this), similar = report.similar] (int result)
         {
             if (self != nullptr && result == 1 && ! self->proc.show().isLocked())
                 self->proc.show().loadSimilar (similar);
         });
}

void ShowFiles::collectClicked()
{
    if (proc.show().fileWork() == qn::Show::FileWork::collecting)
    {
        proc.show().stopFileWork();
        return;
    }
    choose (openFolder, "Collect the set into a folder", [this] (const juce::File& folder)
                  {
                      lastOutcome.clear();
                      if (! proc.show().collect (folder))
                          lastOutcome = "No files to collect";
                      tick();
                  });
}

void ShowFiles::answerCollect (const qn::CollectSet::Outcome& outcome)
{
    // Tested before `done`, so that a collect the user stopped is not announced as a failure and
    // opens no box.
    if (outcome.stopped)
    {
        lastOutcome = "Collect stopped";
        return;
    }
    if (! outcome.done)
    {
        lastOutcome = "Collect failed";
        tell ("Collect failed", outcome.problem + "\n\nNothing was kept in the folder, and the original files are untouched.");
        return;
    }
    lastOutcome = "Collected " + count (outcome.filesCopied, "file", "files");
    // The verb goes with the noun, so 1 gives "1 file was" and 3 gives "3 files were".
    auto message = count (outcome.filesCopied, "file was", "files were") + " copied into \"" + outcome.preset.getParentDirectory().getFullPathName()
                   + "\", with the preset \"" + outcome.preset.getFileName()
                   + "\" beside them. Take the folder anywhere, and open that preset with the preset box's \"Open...\" or drop it on the window.";
    if (outcome.padsLeftOut > 0)
        message << "\n\n" << count (outcome.padsLeftOut, "missing file was", "missing files were") << " left out; the preset keeps where they were.";
    tell ("Set collected", message);
}

void ShowFiles::tell (const juce::String& title, const juce::String& message)
{
    // With a single button there is nothing to decide, so the answer is ignored.
    ask (juce::MessageBoxOptions()
             .withIconType (juce::MessageBoxIconType::InfoIcon)
             .withTitle (title)
             .withMessage (message)
             .withButton ("OK")
             .withAssociatedComponent (getParentComponent() != nullptr ? getParentComponent() : this),
         [] (int) {});
}
} // namespace qn
