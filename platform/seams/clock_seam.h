// Test seam of the clock (platform/clock.h): a test sets the time that
// current_local_time() reports for its own duration.
//
// Every clock implementation asks read_fake_clock() first and returns its
// time when there is one. Everything runs on the GUI thread.
#pragma once

#include <optional>

namespace ck::platform {

// While alive, current_local_time() returns this clock's time. Scopes nest;
// the innermost one counts.
class ScopedFakeClock {
 public:
  explicit ScopedFakeClock(double time);
  ~ScopedFakeClock();
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

  void set(double time) { time_ = time; }
  // For times after 30 December 1899, where the value grows with the time.
  void advance_seconds(double seconds);
  // Every later read moves the clock on by `seconds` after returning it
  // (0, the default, keeps it still).
  void advance_on_read(double seconds) { step_seconds_ = seconds; }
  double time() const { return time_; }

 private:
  friend std::optional<double> read_fake_clock();
  double time_;
  double step_seconds_ = 0;
  ScopedFakeClock* previous_;
};

// The innermost fake clock's time, moved on as that clock says; nothing
// when no fake clock is alive.
std::optional<double> read_fake_clock();

}  // namespace ck::platform
