/*
 * Reads the hour, minute and second of a date-time value through the platform's conversion; a
 * value it cannot convert reads as 0.
 */
#include "platform/clock.h"

#include "platform/datetime.h"

namespace ck::platform {
namespace {

SystemTime parts_of(double time) {
  SystemTime t;
  variant_time_to_system_time(time, &t);  // a failure leaves the zeros
  return t;
}

}  // namespace

int hour_of(double time) { return parts_of(time).hour; }
int minute_of(double time) { return parts_of(time).minute; }
int second_of(double time) { return parts_of(time).second; }

}  // namespace ck::platform
