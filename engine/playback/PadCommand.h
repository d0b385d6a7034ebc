#pragma once

namespace qn
{
// What every input asks of the pads: a click, a key, a MIDI note or learnt control, an OSC
// message, a tap on the remote page. Their meanings are decided in one place, where the audio
// thread applies them (Voices::apply), in the order they were made:
// - fire: starts a silent pad; fades out a sounding one, unless its second press is set to be
//   ignored; does nothing to a pad already fading (a double press or a bounced button never
//   restarts it);
// - stop: fades out a sounding pad that is not fading yet; nothing otherwise;
// - stopAll: fades out every sounding pad with the Fade Out time;
// - fadeAll: fades out every sounding pad over the Fade All Time.
struct PadCommand
{
    enum class Kind { fire, stop, stopAll, fadeAll };
    Kind kind = Kind::fire;
    // The pad (0 to 127) for fire and stop; unused otherwise.
    int pad = -1;
};
} // namespace qn
