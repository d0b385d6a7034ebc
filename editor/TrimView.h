#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "plugin/player/PadsProcessor.h"

namespace qn
{
// A pad's waveform with its in and out points, in the cue box. A handle is dragged, or a click
// moves the nearer one there; a double-click puts the nearer one back at the file's start or
// end. Once one is chosen, Left and Right nudge it by 10 ms, with Shift by 1 ms (the window
// hands those keys on, so that the show's keys stay live). The outline comes from the pad's
// sample once it is made; a line shows where a sounding pad plays. Message thread.
class TrimView : public juce::Component,
                 public juce::SettableTooltipClient
{
public:
    TrimView (PadsProcessor& p, int pad);

    enum class Handle { none, in, out };
    static constexpr int nudgeMs = 10;
    static constexpr int fineNudgeMs = 1;
    // The waveform's height; a line of times is drawn below it.
    static constexpr int waveHeight = 62;

    // Told with the points (out -1: the end) when the user moves one.
    std::function<void (int inMs, int outMs)> onTrim;

    // Takes the outline once made (and anew for a new file), the points as the show has them,
    // and where a sounding pad plays.
    void follow (const CueSettings& cue);
    // A Left or Right key for the chosen handle; false for any other key or no handle chosen.
    bool nudge (const juce::KeyPress& key);
    Handle chosen() const { return grabbed; }
    int inPoint() const { return inMs; }
    int outPoint() const { return outMs; }
    bool hasOutline() const { return outlined; }
    // Where a point in ms of the file draws, across the view.
    float xOf (double ms) const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    double msAt (float x) const;
    Handle nearerHandle (float x) const;
    // Moves the handle to `ms`, kept inside the file and on its side of the other; tells onTrim.
    void move (Handle handle, double ms);
    double outOrEnd() const { return outMs < 0 ? fileMs : juce::jmin ((double) outMs, fileMs); }

    PadsProcessor& proc;
    const int pad;
    Outline outline;
    // The sound the view shows, and whether its outline was in hand.
    uint64_t outlineSound = 0;
    bool outlined = false;
    double fileMs = 0.0;
    int inMs = 0;
    int outMs = -1;
    Handle grabbed = Handle::none;
    // Where the line of a sounding pad was drawn; negative while it is silent.
    float playX = -1.0f;
};
} // namespace qn
