#pragma once

namespace qn
{
// The one vocabulary of every input: a click, a key, a MIDI note or learnt control, an OSC
// message, a tap on the remote page. What fire, stop, stopAll and fadeAll do to the voices is
// decided where the audio thread applies them (PadCommand.h); level sets the pad's level as a
// turn of its knob would; measure starts MEASURE; page shows a page (pad: its index, 0 to 7),
// pageStep the next or previous one (pad: 1 or -1). A pad is a pad of any page (0 to 127):
// inputs that address the page shown add its first pad.
struct ShowCommand
{
    enum class Kind { fire, stop, stopAll, fadeAll, level, measure, page, pageStep };
    Kind kind = Kind::fire;
    // The pad for fire, stop and level; the page or the step for page and pageStep.
    int pad = -1;
    // The level, in dB.
    float db = 0.0f;

    static ShowCommand fire (int pad) { return { Kind::fire, pad }; }
    static ShowCommand stop (int pad) { return { Kind::stop, pad }; }
    static ShowCommand stopAll() { return { Kind::stopAll }; }
    static ShowCommand fadeAll() { return { Kind::fadeAll }; }
    static ShowCommand level (int pad, float db) { return { Kind::level, pad, db }; }
    static ShowCommand measure() { return { Kind::measure }; }
    static ShowCommand page (int index) { return { Kind::page, index }; }
    static ShowCommand pageStep (int by) { return { Kind::pageStep, by }; }
};
} // namespace qn
