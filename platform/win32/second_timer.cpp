#include "platform/win32/second_timer.h"

#include <algorithm>

#include "platform/tick.h"

namespace ck::platform::win32 {
namespace {

std::int64_t now_ms() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return ticks / 10000 - 11644473600000LL;  // 100-ns steps since 1601 to ms since 1970
}

}  // namespace

void SecondTimer::start() {
  active_ = true;
  last_second_ = wall_clock_second(now_ms()) - 1;
  arm();
}

void SecondTimer::stop() {
  if (active_) ::KillTimer(window_, id_);
  active_ = false;
}

void SecondTimer::arm() {
  // The next tick falls in a second after the last one handled, so an early
  // wake-up never brings the same second round again; a clock stepped back
  // costs at most one two-second gap. (SetTimer takes no zero.)
  const std::int64_t delay = std::clamp<std::int64_t>(delay_to_next_tick(now_ms(), last_second_), 1, 2000);
  ::SetTimer(window_, id_, static_cast<UINT>(delay), nullptr);
}

bool SecondTimer::on_tick() {
  if (!active_) return false;  // a WM_TIMER already queued when it stopped
  last_second_ = wall_clock_second(now_ms());
  arm();  // re-armed first, so a handler that stops the timer keeps it stopped
  return true;
}

}  // namespace ck::platform::win32
