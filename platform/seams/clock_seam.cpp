/*
 * Keeps a stack of fake clocks linked through each scope's previous_, with g_fake on the
 * innermost; a read returns its time and then steps it on.
 */
#include "platform/seams/clock_seam.h"

namespace ck::platform {
namespace {

constexpr double kSecondsPerDay = 86400.0;

ScopedFakeClock* g_fake = nullptr;

}  // namespace

std::optional<double> read_fake_clock() {
  if (!g_fake) return std::nullopt;
  const double now = g_fake->time_;
  // The time is taken before the step, so after advance_on_read(60) one read returns the set time
  // and the next returns a minute later.
  g_fake->advance_seconds(g_fake->step_seconds_);
  return now;
}

ScopedFakeClock::ScopedFakeClock(double time) : time_(time), previous_(g_fake) { g_fake = this; }

ScopedFakeClock::~ScopedFakeClock() { g_fake = previous_; }

void ScopedFakeClock::advance_seconds(double seconds) { time_ += seconds / kSecondsPerDay; }

}  // namespace ck::platform
