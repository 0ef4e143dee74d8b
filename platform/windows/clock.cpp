// The local time from kernel32, as a date-time value of whole seconds.
#include "platform/clock.h"

#include <windows.h>
#include <oleauto.h>

#include "platform/seams/clock_seam.h"

namespace ck::platform {

double current_local_time() {
  if (const auto fake = read_fake_clock()) return *fake;
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  now.wMilliseconds = 0;  // whole seconds, as the clock promises
  double value = 0;
  if (!::SystemTimeToVariantTime(&now, &value)) return 0;
  return value;
}

}  // namespace ck::platform
