#include "platform/win32/second_timer.h"

#include <algorithm>

namespace ck::platform::win32 {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t now_ms() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return ticks / 10000 - 11644473600000LL;  // 100-ns steps since 1601 to ms since 1970
}

}  // namespace

std::int64_t SecondTimer::delay_to_next_tick(std::int64_t now, std::int64_t last_second) {
  // The first second after `last_second` whose middle is still ahead.
  const std::int64_t now_second = floor_div(now, 1000);
  const std::int64_t ahead = now - now_second * 1000 < 500 ? now_second : now_second + 1;
  return std::max(last_second + 1, ahead) * 1000 + 500 - now;
}

void SecondTimer::start() {
  active_ = true;
  last_second_ = floor_div(now_ms(), 1000) - 1;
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
  last_second_ = floor_div(now_ms(), 1000);
  arm();  // re-armed first, so a handler that stops the timer keeps it stopped
  return true;
}

}  // namespace ck::platform::win32
