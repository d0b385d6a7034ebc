#include "editor/PadGeometry.h"
#include "editor/PadsEditor.h"

namespace qn
{
namespace
{
#if JUCE_LINUX
// FFmpeg's formats besides the listed ones.
const juce::String dragExtensions ("wav;aif;aiff;mp3;m4a;flac;ogg;caf;aac;opus;oga;webm;mka");
const juce::String chooserPatterns ("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.flac;*.ogg;*.caf;*.aac;*.opus;*.oga;*.webm;*.mka");
#else
const juce::String dragExtensions ("wav;aif;aiff;mp3;m4a;flac;ogg;caf");
const juce::String chooserPatterns ("*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.flac;*.ogg;*.caf");
#endif
constexpr int dragThreshold = 7;
} // namespace

int PadsEditor::padAt (juce::Point<int> p) const
{
    for (int pad = 0; pad < PadsProcessor::numPads; ++pad)
        if (qn::tiles::tile (pad).contains (p))
            return pad;
    return -1;
}

void PadsEditor::mouseMove (const juce::MouseEvent& e)
{
    int clear = -1;
    int handle = -1;
    for (int pad = 0; pad < PadsProcessor::numPads; ++pad)
    {
        if (! hasContent (pad))
            continue;
        if (qn::tiles::clearBox (pad).contains (e.getPosition()))
            clear = pad;
        if (qn::tiles::handleBox (pad).contains (e.getPosition()))
            handle = pad;
    }
    if (clear == hoverClearPad && handle == hoverHandlePad)
        return;
    for (const auto pad : { hoverClearPad, hoverHandlePad, clear, handle })
        repaintTile (pad);
    hoverClearPad = clear;
    hoverHandlePad = handle;
}

void PadsEditor::mouseExit (const juce::MouseEvent&)
{
    if (hoverClearPad < 0 && hoverHandlePad < 0)
        return;
    repaintTile (hoverClearPad);
    repaintTile (hoverHandlePad);
    hoverClearPad = -1;
    hoverHandlePad = -1;
}

void PadsEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto pad = padAt (e.getPosition());
    if (pad < 0)
        return;
    select (pad);

    const auto popupClick = e.mods.isPopupMenu();
    if (! hasContent (pad))
    {
        if (! popupClick)
            browse (pad);
        return;
    }
    if (qn::tiles::clearBox (pad).contains (e.getPosition()))
    {
        proc.clearPad (pad);
        repaintArea (getLocalBounds());
        return;
    }
    if (qn::tiles::handleBox (pad).contains (e.getPosition()) || e.mods.isAltDown() || popupClick)
    {
        dragFromPad = pad;
        return;
    }
    // A missing file is found again through the chooser rather than played.
    if (proc.padView (pad).missing)
        browse (pad);
    else
        proc.triggerPad (pad);
}

void PadsEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (dragFromPad < 0)
        return;
    if (! dragging)
    {
        // Measured in fractions of a pixel, then rounded: integer points would cut 6.7 to 6.
        if (juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) < dragThreshold)
            return;
        dragging = true;
    }
    dragPos = e.getPosition();
    dragOverPad = padAt (dragPos);
    repaintArea (getLocalBounds());
}

void PadsEditor::mouseUp (const juce::MouseEvent&)
{
    const auto from = dragFromPad;
    const auto to = dragOverPad;
    if (dragging && from >= 0 && to >= 0 && to != from)
    {
        proc.swapPads (from, to);
        exchangePadParameters (from, to);
        select (to);
    }
    dragFromPad = -1;
    dragOverPad = -1;
    dragging = false;
    repaintArea (getLocalBounds());
}

void PadsEditor::exchangePadParameters (int from, int to)
{
    for (const auto& perPad : ids::perPad)
    {
        auto* a = proc.parameters().getParameter (perPad (from));
        auto* b = proc.parameters().getParameter (perPad (to));
        const auto va = a->getValue();
        const auto vb = b->getValue();
        a->beginChangeGesture();
        a->setValueNotifyingHost (vb);
        a->endChangeGesture();
        b->beginChangeGesture();
        b->setValueNotifyingHost (va);
        b->endChangeGesture();
    }
}

bool PadsEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (juce::File (path).hasFileExtension (dragExtensions))
            return true;
    return false;
}

void PadsEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    dropHoverPad = padAt ({ x, y });
    repaintArea (getLocalBounds());
}

void PadsEditor::fileDragExit (const juce::StringArray&)
{
    dropHoverPad = -1;
    repaintArea (getLocalBounds());
}

void PadsEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    const auto first = padAt ({ x, y });
    dropHoverPad = -1;
    if (first >= 0)
    {
        juce::Array<juce::File> dropped;
        for (const auto& path : files)
            dropped.add (juce::File (path));
        loadFiles (first, dropped);
    }
    repaintArea (getLocalBounds());
}

void PadsEditor::loadFiles (int firstPad, const juce::Array<juce::File>& files)
{
    // Decoded in the background; each pad that receives a file is selected as it arrives.
    loadSelection = selectedPad;
    proc.loadPadsInBackground (firstPad, files);
}

void PadsEditor::followLoad (int pad)
{
    // Not under the user's hand: another pad chosen meanwhile, or a control being dragged.
    if (selectedPad != loadSelection || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0)
        return;
    select (pad);
    loadSelection = pad;
}

void PadsEditor::browse (int pad)
{
    const auto title = "Choose an audio file for pad " + juce::String (pad + 1);
    auto replacement = std::make_unique<juce::FileChooser> (title, juce::File(), chooserPatterns, true);
    // Destroying the previous chooser drops its callback: an earlier dialog cannot deliver.
    std::swap (chooser, replacement);
    replacement.reset();

    const auto* current = chooser.get();
    openChooser (*chooser, title, [editor = juce::Component::SafePointer<PadsEditor> (this), current, pad] (
                               const juce::Array<juce::URL>& results)
                 {
                     if (editor != nullptr && editor->chooser.get() == current)
                         editor->loadChosenFiles (pad, results);
                 });
}

void PadsEditor::loadChosenFiles (int pad, const juce::Array<juce::URL>& results)
{
    juce::Array<juce::File> files;
    for (const auto& url : results)
    {
        if (! url.isLocalFile())
            continue;
        const auto file = url.getLocalFile();
        if (file.existsAsFile())
            files.add (file);
    }
    loadFiles (pad, files);
}
} // namespace qn
