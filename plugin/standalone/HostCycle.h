#pragma once

#include <cstdint>

namespace qn::hostCycle
{
// The host's count of the first frame of the cycle this audio thread is in, where the app's
// own device keeps one (JACK's frame time); negative elsewhere. The device sets it on its
// audio thread just before it calls the app back, and the app reads it there.
inline thread_local int64_t frame = -1;
} // namespace qn::hostCycle
