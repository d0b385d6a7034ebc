#include "editor/TrimView.h"

#include "editor/Palette.h"

#include <cmath>

namespace qn
{
namespace
{
// A handle is grabbed within this many pixels of its line.
constexpr float grabPixels = 8.0f;

juce::String timeText (double ms)
{
    const auto whole = (int64_t) std::llround (ms);
    return juce::String (whole / 60000) + ":" + juce::String ((whole / 1000) % 60).paddedLeft ('0', 2) + "."
           + juce::String (whole % 1000).paddedLeft ('0', 3);
}
} // namespace

TrimView::TrimView (PadsProcessor& p, int padIndex) : proc (p), pad (padIndex)
{
    setTooltip ("Drag the in and out points (or click near one); double-click puts one back at the file's start "
                "or end. Left and Right nudge the chosen point by 10 ms, with Shift by 1 ms.");
    follow (proc.show().cue (pad));
}

void TrimView::follow (const CueSettings& cue)
{
    const auto view = proc.show().padView (pad);
    auto changed = false;
    if (const auto ms = view.missing ? 0.0 : view.fileSeconds * 1000.0; ms != fileMs)
    {
        fileMs = ms;
        changed = true;
    }
    if (cue.trimInMs != inMs || cue.trimOutMs != outMs)
    {
        inMs = cue.trimInMs;
        outMs = cue.trimOutMs;
        changed = true;
    }
    // A few kilobytes, copied only when the pad's sound is another or its outline has come;
    // while the pads are being changed, the view keeps what it shows.
    Outline now;
    if (const auto state = proc.show().padOutline (pad, now);
        state.known && (state.sound != outlineSound || state.ready != outlined))
    {
        outline = now;
        outlineSound = state.sound;
        outlined = state.ready;
        changed = true;
    }
    // Between the points the sounding voice started with, which a point moved since leaves as
    // they were until the next start.
    auto x = -1.0f;
    if (view.playing && fileMs > 0.0)
    {
        const auto playing = proc.voices().playingTrim (pad);
        const auto from = (double) playing.inMs < fileMs ? (double) playing.inMs : 0.0;
        const auto to = playing.outMs < 0 ? fileMs : juce::jlimit (from, fileMs, (double) playing.outMs);
        x = xOf (from + (double) view.progress * (to - from));
    }
    if (std::abs (x - playX) >= 0.5f)
    {
        playX = x;
        changed = true;
    }
    if (changed)
        repaint();
}

float TrimView::xOf (double ms) const
{
    return fileMs > 0.0 ? (float) (juce::jlimit (0.0, 1.0, ms / fileMs) * (getWidth() - 1)) : 0.0f;
}

double TrimView::msAt (float x) const
{
    return juce::jlimit (0.0, 1.0, (double) x / juce::jmax (1, getWidth() - 1)) * fileMs;
}

TrimView::Handle TrimView::nearerHandle (float x) const
{
    return std::abs (x - xOf (inMs)) <= std::abs (x - xOf (outOrEnd())) ? Handle::in : Handle::out;
}

void TrimView::move (Handle handle, double ms)
{
    if (handle == Handle::none || fileMs <= 0.0 || proc.show().isLocked())
        return;
    const auto fileEnd = (int) std::floor (fileMs);
    auto nextIn = inMs, nextOut = outMs;
    if (handle == Handle::in)
        nextIn = juce::jlimit (0, juce::jmax (0, (int) outOrEnd() - 1), (int) std::llround (ms));
    else
    {
        const auto out = juce::jlimit (inMs + 1, juce::jmax (inMs + 1, fileEnd), (int) std::llround (ms));
        // At the file's end, the point is the end itself: a file found longer later plays on.
        nextOut = out >= fileEnd ? -1 : out;
    }
    if (nextIn == inMs && nextOut == outMs)
        return;
    inMs = nextIn;
    outMs = nextOut;
    if (onTrim)
        onTrim (inMs, outMs);
    repaint();
}

void TrimView::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.position.x;
    grabbed = nearerHandle (x);
    const auto at = grabbed == Handle::in ? xOf (inMs) : xOf (outOrEnd());
    // Away from both handles, a click moves the nearer one there.
    if (std::abs (x - at) > grabPixels)
        move (grabbed, msAt (x));
    repaint();
}

void TrimView::mouseDrag (const juce::MouseEvent& e)
{
    move (grabbed, msAt (e.position.x));
}

void TrimView::mouseDoubleClick (const juce::MouseEvent& e)
{
    grabbed = nearerHandle (e.position.x);
    move (grabbed, grabbed == Handle::in ? 0.0 : fileMs);
}

bool TrimView::nudge (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (grabbed == Handle::none || (code != juce::KeyPress::leftKey && code != juce::KeyPress::rightKey))
        return false;
    const auto step = (key.getModifiers().isShiftDown() ? fineNudgeMs : nudgeMs) * (code == juce::KeyPress::leftKey ? -1 : 1);
    move (grabbed, (grabbed == Handle::in ? (double) inMs : outOrEnd()) + step);
    return true;
}

void TrimView::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto wave = juce::Rectangle<int> (0, 0, w, waveHeight);
    g.setColour (kBg);
    g.fillRect (wave);
    g.setFont (juce::Font (12.0f));
    if (fileMs <= 0.0 || ! outlined)
    {
        g.setColour (kCream.withAlpha ((juce::uint8) 0x99));
        g.drawText (fileMs <= 0.0 ? "No file to trim" : "Reading the waveform...", wave, juce::Justification::centred, false);
        if (fileMs <= 0.0)
            return;
    }
    const auto inX = xOf (inMs), outX = xOf (outOrEnd());
    if (outlined)
    {
        // A column of pixels draws the largest peak of the outline's columns under it.
        const auto mid = waveHeight * 0.5f;
        for (int x = 0; x < w; ++x)
        {
            const auto first = x * Outline::columns / w;
            const auto last = juce::jmax (first + 1, (x + 1) * Outline::columns / w);
            float peak = 0.0f;
            for (int c = first; c < last; ++c)
                peak = juce::jmax (peak, outline.peaks[(size_t) c]);
            const auto half = juce::jmax (0.5f, juce::jmin (1.0f, peak) * (mid - 2.0f));
            const auto inside = (float) x >= inX && (float) x <= outX;
            g.setColour (inside ? kCyan.withAlpha ((juce::uint8) 0xcc) : kCream.withAlpha ((juce::uint8) 0x40));
            g.fillRect ((float) x, mid - half, 1.0f, 2.0f * half);
        }
    }
    // What is trimmed off is dimmed.
    g.setColour (kBg.withAlpha ((juce::uint8) 0x99));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, inX, (float) waveHeight));
    g.fillRect (juce::Rectangle<float> (outX + 1.0f, 0.0f, (float) w - outX - 1.0f, (float) waveHeight));
    for (const auto handle : { Handle::in, Handle::out })
    {
        const auto x = handle == Handle::in ? inX : outX;
        const auto thick = handle == grabbed ? 2.0f : 1.0f;
        g.setColour (kOrange);
        g.fillRect (x - thick * 0.5f, 0.0f, thick, (float) waveHeight);
        // A flag at the top, pointing into the range.
        juce::Path flag;
        const auto dir = handle == Handle::in ? 1.0f : -1.0f;
        flag.addTriangle (x, 0.0f, x + dir * 7.0f, 0.0f, x, 8.0f);
        g.fillPath (flag);
    }
    if (playX >= 0.0f)
    {
        g.setColour (kCream);
        g.fillRect (playX, 0.0f, 1.0f, (float) waveHeight);
    }
    g.setColour (kCream);
    const auto line = juce::Rectangle<int> (0, waveHeight + 2, w, getHeight() - waveHeight - 2);
    g.drawText ("In " + timeText (juce::jmin ((double) inMs, fileMs)), line, juce::Justification::centredLeft, false);
    g.drawText ("Out " + timeText (outOrEnd()), line, juce::Justification::centredRight, false);
}
} // namespace qn
