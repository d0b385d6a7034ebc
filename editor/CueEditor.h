#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

#include "editor/TrimView.h"
#include "plugin/player/PadsProcessor.h"

namespace qn
{
// A pad's cue, edited in a box over the tiles beside the panel: its colour (none or one of
// eight), its label (shown on the tile instead of the file's name), what a second press does
// (fade out, restart, or nothing), its fades in and out, and its in and out points on its
// waveform. Every change is the show's at once; Done closes the box. It takes no keys but its
// label's (and the arrows the window hands its waveform), so the show's keys stay live.
// Message thread.
class CueEditor : public juce::Component
{
public:
    CueEditor (PadsProcessor& p, int pad);

    static constexpr int width = 236;
    static constexpr int height = 290;
    // The fades offered, in ms; the fade out also offers the show's Fade Out (-1).
    static constexpr int fades[] = { 0, 20, 50, 100, 250, 500, 1000, 2000, 3000, 5000, 10000 };

    // Told when Done is clicked.
    std::function<void()> onDone;
    int pad() const { return cuedPad; }

    // Shows a change made behind the box's back (a clear, a preset, a restored session);
    // LOCK turned on closes the box (its owner asks isRefused).
    void follow();
    juce::TextEditor& labelField() { return label; }
    juce::TextButton& colourButton (int index) { return *swatches[(size_t) index]; }
    // Items 1 to 3: the second press fades out, restarts, is ignored.
    juce::ComboBox& pressBox() { return press; }
    juce::TextButton& doneButton() { return done; }
    juce::ComboBox& fadeInBox() { return fadeIn; }
    juce::ComboBox& fadeOutBox() { return fadeOut; }
    TrimView& trimView() { return trim; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void apply();
    void show (const CueSettings& cue);

    PadsProcessor& proc;
    const int cuedPad;
    int colour = 0;
    // What the box shows and last gave the show.
    CueSettings shown;
    // None, then the palette's eight.
    std::array<std::unique_ptr<juce::TextButton>, 9> swatches;
    juce::TextEditor label;
    juce::ComboBox press;
    juce::TextButton done { "Done" };
    juce::ComboBox fadeIn, fadeOut;
    TrimView trim;
};
} // namespace qn
