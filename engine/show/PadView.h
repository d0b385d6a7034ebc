#pragma once

#include <juce_core/juce_core.h>

namespace qn
{
// What the window, the OSC feedback and the remote page show of a pad.
struct PadView
{
    juce::String name;
    bool missing = false;
    // The length it plays: between its in and out points (fileSeconds is the whole file's).
    double seconds = 0.0;
    bool playing = false;
    float progress = 0.0f;
    // How far a file on its way to the pad has been decoded and measured (0 to 1); negative
    // when none is.
    float loading = -1.0f;
    // A search is looking for this missing pad's file.
    bool searching = false;
    // A command for the pad (a fire, a stop, STOP ALL or FADE ALL while it sounds) waits for
    // the next audio block.
    bool waiting = false;
    // The pad plays a long file and the disk did not keep up with it a moment ago.
    bool diskTooSlow = false;
    // Its cue's colour (0 none, 1 to 8) and label (empty: the file's name is shown).
    int colour = 0;
    juce::String label;
    // It sounds, does not loop, is longer than the show's end warning and in its last seconds.
    bool ending = false;
    double fileSeconds = 0.0;

    // What a tile shows as the pad's name.
    juce::String shownName() const { return label.isNotEmpty() && ! missing ? label : name; }

    bool hasContent() const { return name.isNotEmpty() || missing; }

    // "loading", "missing", "playing", "loaded" or "empty": the word the OSC feedback and the
    // remote page send.
    const char* stateWord() const
    {
        return loading >= 0.0f ? "loading" : missing ? "missing" : playing ? "playing" : hasContent() ? "loaded" : "empty";
    }
    double secondsLeft() const { return playing ? seconds * (1.0 - (double) progress) : 0.0; }
};
} // namespace qn
