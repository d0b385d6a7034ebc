#pragma once

#include "engine/control/OscPacket.h"

#include <optional>

namespace qn
{
// What an OSC message asks of the player:
//   /vorrel/pad/N/fire, /vorrel/pad/N/stop, /vorrel/pad/N/level (a float or int, dB) for pad
//   N of the page shown, /vorrel/page/P/pad/N/fire, .../stop, .../level for pad N of page P,
//   /vorrel/page (an int or float, 1 to 8) to show a page,
//   /vorrel/stopall, /vorrel/fadeall, /vorrel/measure, /vorrel/subscribe (an int port),
// with N from 1 to 16 and P from 1 to 8. fire, stop, stopall, fadeall and measure act on a
// press: a first argument of 0, 0.0 or false (a button's release) asks nothing. Anything else
// (another address, a pad or page out of range, a missing or wrong argument, a level that is
// not a finite number, a port out of range) asks nothing.
struct OscCommand
{
    enum class Kind { none, fire, stop, level, stopAll, fadeAll, measure, subscribe, page };
    Kind kind = Kind::none;
    // The page of fire, stop and level (-1: the page shown), or the page to show; 0 to 7.
    int page = -1;
    int pad = -1;         // 0 to 15
    float levelDb = 0.0f;
    int port = 0;         // 1 to 65535
};

OscCommand readOscCommand (const OscIncoming& message);
} // namespace qn
