#include "EditorRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qn::test
{
void click (juce::Button& button)
{
    // triggerClick posts a message instead of calling the handler, so without the pump a test
    // would check the result before the click has run.
    button.triggerClick();
    pumpMessages();
}

juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<int> pos, juce::ModifierKeys mods,
                             std::optional<juce::Point<int>> down, std::optional<juce::Time> at)
{
    const auto now = at.value_or (juce::Time::getCurrentTime());
    const auto pressed = down.value_or (pos);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             pressed.toFloat(), now, 1, pressed != pos);
}

void keepRender (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File (QN_RENDER_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream appends to an existing file, so a leftover picture from an earlier run
    // would stay in front of the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

// The right and bottom edges are exclusive, and an empty area gives 0. A distance of 24 is still
// background, 25 is ink. Pixels outside the image read as transparent, so against an opaque
// background they count as ink.
int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), background) > 24)
                ++count;
    return count;
}

EditorRig::EditorRig() : proc (harness.processor)
{
    proc.show().setPresetFolder (harness.temp.file ("Vorrel Presets"));
    open();
}

EditorRig::~EditorRig() = default;

void EditorRig::open()
{
    // The probe is built on the editor, so it goes first; the old editor then goes before a new
    // one is made, so two never share the processor. The recorded requests are kept across a
    // reopen.
    probe.reset();
    editor.reset();
    editor = std::make_unique<qn::PadsEditor> (proc);
    probe = std::make_unique<EditorProbe> (*editor);
    editor->openChooser = [this] (juce::FileChooser&, const juce::String& title, qn::PadsEditor::FilesChosen chosen)
    {
        chooserTitles.push_back (title);
        chooserCallbacks.push_back (std::move (chosen));
    };
    // Both choosers append to the same lists, so a title and its callback share an index.
    editor->openFolderChooser = editor->openChooser;
    editor->askUser = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answered)
    {
        questions.push_back (options);
        answers.push_back (std::move (answered));
    };
}

void EditorRig::reopen()
{
    open();
}

juce::File EditorRig::audioFile (const juce::String& name, double seconds)
{
    // A constant level on both channels. Rounding gives whole frames: 0.5 s is 24000.
    return writeAudio (harness.temp.file (name + ".wav"), Codec::wav, 48000.0, 2, (int64_t) std::llround (seconds * 48000.0),
                       [] (int, int64_t) { return 0.25f; }, 16);
}

juce::File EditorRig::loadPad (int pad, const juce::String& name, double seconds)
{
    const auto file = audioFile (name, seconds);
    EXPECT_TRUE (proc.show().loadPad (pad, file));
    return file;
}

// As the window is seen: its tick reads the pads twenty times a second, and it draws what the
// tick read.
juce::Image EditorRig::render()
{
    editor->tick();
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
}

void EditorRig::press (juce::Point<int> pos, juce::ModifierKeys mods)
{
    editor->padGrid().mouseDown (mouseEvent (editor->padGrid(), pos, mods));
}

void EditorRig::pressAt (juce::Point<int> pos, juce::Time at)
{
    editor->padGrid().mouseDown (mouseEvent (editor->padGrid(), pos, {}, {}, at));
}

void EditorRig::dragTo (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods)
{
    // No press is remembered between calls: pass the same `from` as in press() for the whole
    // gesture. Positions are relative to the pad grid.
    editor->padGrid().mouseDrag (mouseEvent (editor->padGrid(), to, mods, from));
}

void EditorRig::release (juce::Point<int> from, juce::Point<int> to, juce::ModifierKeys mods)
{
    editor->padGrid().mouseUp (mouseEvent (editor->padGrid(), to, mods, from));
}
} // namespace qn::test
