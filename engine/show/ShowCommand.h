#pragma once

namespace qn
{
// The one vocabulary of every input: a click, a key, a MIDI note or learnt control, an OSC
// message, a tap on the remote page. What fire, stop, stopAll and fadeAll do to the voices is
// decided where the audio thread applies them (PadCommand.h); level sets the pad's level as a
// turn of its knob would; measure starts MEASURE.
struct ShowCommand
{
    enum class Kind { fire, stop, stopAll, fadeAll, level, measure };
    Kind kind = Kind::fire;
    // 0 to 15 for fire, stop and level; unused otherwise.
    int pad = -1;
    // The level, in dB.
    float db = 0.0f;

    static ShowCommand fire (int pad) { return { Kind::fire, pad }; }
    static ShowCommand stop (int pad) { return { Kind::stop, pad }; }
    static ShowCommand stopAll() { return { Kind::stopAll }; }
    static ShowCommand fadeAll() { return { Kind::fadeAll }; }
    static ShowCommand level (int pad, float db) { return { Kind::level, pad, db }; }
    static ShowCommand measure() { return { Kind::measure }; }
};
} // namespace qn
