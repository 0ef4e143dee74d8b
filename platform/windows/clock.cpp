// The local time from kernel32, as a date-time value of whole seconds.
#include "platform/clock.h"

#include <windows.h>
#include <oleauto.h>

#include "platform/datetime.h"

namespace ck::platform {
namespace {

ScopedFakeClock* g_fake = nullptr;

constexpr double kSecondsPerDay = 86400.0;

SystemTime parts_of(double time) {
  SystemTime t;
  variant_time_to_system_time(time, &t);  // a failure leaves the zeros
  return t;
}

}  // namespace

double current_local_time() {
  if (g_fake) {
    const double now = g_fake->time_;
    g_fake->advance_seconds(g_fake->step_seconds_);
    return now;
  }
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  now.wMilliseconds = 0;  // whole seconds, as the clock promises
  double value = 0;
  if (!::SystemTimeToVariantTime(&now, &value)) return 0;
  return value;
}

int hour_of(double time) { return parts_of(time).hour; }
int minute_of(double time) { return parts_of(time).minute; }
int second_of(double time) { return parts_of(time).second; }

ScopedFakeClock::ScopedFakeClock(double time) : time_(time), previous_(g_fake) { g_fake = this; }

ScopedFakeClock::~ScopedFakeClock() { g_fake = previous_; }

void ScopedFakeClock::advance_seconds(double seconds) { time_ += seconds / kSecondsPerDay; }

}  // namespace ck::platform
