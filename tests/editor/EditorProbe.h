/*
 * Gives tests one place to reach the controls and inner state of an open window. Each probe wraps
 * a reference to a live editor and forwards to its parts (pad grid, preset bar, output strip, pad
 * panel), keeping no state of its own. Tests read through it, click the controls it returns, or
 * write pointer state and then render.
 */
#pragma once

#include "editor/PadsEditor.h"
#include "editor/ScaledEditor.h"

// The window's inner state, for tests to read and to set up states to draw.
struct EditorProbe
{
    // The reference can't be pointed elsewhere, so a probe is usable only as long as its editor
    // lives, and a reopened window needs a new one.
    explicit EditorProbe (qn::PadsEditor& e) : editor (e) {}

    int selectedPad() { return editor.selected(); }
    // Returned by reference so a test can assign it: dropHoverPad() = 5 draws a file drag over pad
    // 5 without any mouse event. The other pointer accessors below work the same way.
    int& dropHoverPad() { return editor.padGrid().pointer().dropHover; }
    int& hoverClearPad() { return editor.padGrid().pointer().hoverClear; }
    int& hoverHandlePad() { return editor.padGrid().pointer().hoverHandle; }
    int& dragFromPad() { return editor.padGrid().pointer().dragFrom; }
    // A move drag takes several fields together: the render test sets source, target, dragging and
    // position before it draws.
    int& dragOverPad() { return editor.padGrid().pointer().dragOver; }
    bool& dragging() { return editor.padGrid().pointer().dragging; }
    juce::Point<int>& dragPos() { return editor.padGrid().pointer().dragPos; }
    const juce::String& measureNote() { return editor.outputStrip().measureNote(); }
    const juce::String& shownPresetName() { return editor.presetBar().shownName(); }
    juce::FileChooser* chooser() { return editor.padGrid().currentChooser(); }
    const qn::TileLook& shownTile (int pad) { return editor.padGrid().shownTile (pad); }
    juce::uint32 lastTickMs() { return editor.ticks().lastTickMs(); }

    juce::ComboBox& presetBox() { return editor.presetBar().box(); }
    juce::ComboBox& groupBox() { return editor.outputStrip().groupBox(); }
    juce::TextButton& saveButton() { return editor.presetBar().saveButton(); }
    juce::TextButton& deleteButton() { return editor.presetBar().deleteButton(); }
    juce::TextButton& measureButton() { return editor.outputStrip().measureButton(); }
    juce::Label& measureLabel() { return editor.outputStrip().measureLabel(); }
    juce::TextButton& clearButton() { return editor.padPanel().clearButton(); }
    juce::TextButton& loadButton() { return editor.padPanel().loadButton(); }
    juce::TextButton& fadeAllButton() { return editor.padPanel().fadeAllButton(); }
    juce::TextButton& stopAllButton() { return editor.padPanel().stopAllButton(); }
    juce::TextButton& keepButton() { return editor.padPanel().keepButton(); }
    juce::TextButton& loopButton() { return editor.padPanel().loopButton(); }
    juce::TextButton& notrigButton() { return editor.padPanel().notrigButton(); }
    juce::TextButton& duckButton() { return editor.outputStrip().duckButton(); }
    juce::TextButton& mainMuteButton() { return editor.outputStrip().mainMuteButton(); }
    juce::TextButton& speakerMuteButton() { return editor.outputStrip().speakerMuteButton(); }
    juce::Slider& gainSlider() { return editor.padPanel().gainSlider(); }
    juce::Slider& mainSlider() { return editor.outputStrip().mainSlider(); }
    juce::Slider& speakerSlider() { return editor.outputStrip().speakerSlider(); }

    // Draws one tile from a view the test makes up, such as reports the engine never gives.
    void paintTile (juce::Graphics& g, int pad, const qn::PadView& view) { editor.padGrid().paintTile (g, pad, view); }

    qn::PadsEditor& editor;
};

// The same idea for the scaling frame, but it reads the frame's members directly instead of going
// through accessors, so renaming one there breaks this struct.
struct FrameProbe
{
    explicit FrameProbe (qn::ScaledEditor& f) : frame (f) {}
    juce::TextButton& scaleButton() { return frame.scaleButton; }
    // Dereferences without a check, so the frame must hold its inner component when this is
    // called.
    juce::Component& inner() { return *frame.inner; }
    float scale() const { return frame.scale; }
    qn::ScaledEditor& frame;
};
