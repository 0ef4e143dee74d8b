// A one-second window timer (SetTimer) whose ticks stay clear of the
// wall-clock second boundaries, like the Qt build's SecondTimer: after every
// tick it is re-armed to fire near the middle of the next wall-clock second
// (platform/tick.h), so a handler that reads the time of day sees each
// second once while the thread is idle. A tick the thread was too busy to deliver is not made up.
// GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>

namespace ck::platform::win32 {

class SecondTimer {
 public:
  SecondTimer(HWND window, UINT_PTR id) : window_(window), id_(id) {}
  ~SecondTimer() { stop(); }
  SecondTimer(const SecondTimer&) = delete;
  SecondTimer& operator=(const SecondTimer&) = delete;

  void start();
  void stop();
  // For the window's WM_TIMER with this timer's id: re-arms for the next
  // second and says whether to run the handler (not after stop()).
  bool on_tick();
  bool is_active() const { return active_; }
  int interval_ms() const { return 1000; }

 private:
  void arm();

  HWND window_;
  UINT_PTR id_;
  bool active_ = false;
  std::int64_t last_second_ = 0;
};

}  // namespace ck::platform::win32
