// The current local time, as a date-time value (see platform/datetime.h).
//
// Like the system's local time it counts whole seconds: the milliseconds are
// dropped, so the time read anywhere within one wall-clock second is the
// same value. Tests install a fake clock for their duration
// (platform/seams/clock_seam.h). Everything runs on the GUI thread.
#pragma once

namespace ck::platform {

// posix/clock.cpp, windows/clock.cpp
double current_local_time();

// clock.cpp, both builds
// The hour (0-23), minute and second (0-59) of a date-time value; 0 for a
// value that cannot be converted.
int hour_of(double time);
int minute_of(double time);
int second_of(double time);

}  // namespace ck::platform
