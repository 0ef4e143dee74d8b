// The local time on Linux: the system clock through localtime_r, so the
// time zone is the process's (TZ, else /etc/localtime). A leap second stays
// in its minute.
#include "platform/clock.h"

#include <chrono>
#include <ctime>

#include "platform/datetime.h"
#include "platform/seams/clock_seam.h"

namespace ck::platform {

double current_local_time() {
  if (const auto fake = read_fake_clock()) return *fake;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  SystemTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays in its minute
  return system_time_to_variant_time(t).value_or(0);
}

}  // namespace ck::platform
