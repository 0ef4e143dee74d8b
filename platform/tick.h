// Where the window's one-second timer aims its next tick, the same for every
// toolkit: in the middle of a wall-clock second, clear of its boundaries, so
// a handler that reads the time of day sees each second once. The timers
// themselves, one per toolkit, only arm their toolkit's timer
// with the delay given here.
//
// Portable; everything runs on the GUI thread.
#pragma once

#include <cstdint>

namespace ck::platform {

// The wall-clock second that `ms` (milliseconds since the epoch) falls in,
// counted down before 1970 as after it (-1 ms is second -1).
std::int64_t wall_clock_second(std::int64_t ms);

// Milliseconds from `now_ms` (wall-clock milliseconds since the epoch) to the
// middle of the first second after `last_second` whose middle is still ahead
// of `now_ms`: never the same second again after an early wake-up, and at
// least 1. After the clock has been stepped back it may be long; the timers
// cap it.
std::int64_t delay_to_next_tick(std::int64_t now_ms, std::int64_t last_second);

}  // namespace ck::platform
