/*
 * Checks that current_local_time reads the system's local clock in whole seconds, and exercises
 * the fake clock seam. A ScopedFakeClock replaces that time for its lifetime. It can be stepped,
 * set, or told to step on every read, and an inner scope's time applies until it ends and the
 * outer one's returns. Expected dates are built with system_time_to_variant_time and compared as
 * numbers or as format_date_time texts.
 */
#include "platform/clock.h"
#include "platform/seams/clock_seam.h"

#include <cmath>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/datetime.h"

namespace ck::platform {
namespace {

std::tm local_time_of(std::time_t t) {
  std::tm local{};
#ifdef _WIN32
  // localtime_s and localtime_r take the same two pointers in opposite order.
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  return local;
}

// The user's default time picture: "H:mm:ss" in our Linux layer, "HH:mm:ss"
// in Wine's Chinese (PRC) locale.
std::string with_locale_time(std::string text) {
#ifdef _WIN32
  // Trace: in "2026/12/10 0:00:00" the colon is at 12 and index 10 is a space, so the hour has one
  // digit. Index 11 gets a '0' in front, giving "2026/12/10 00:00:00". "23:59:58" has a digit two
  // places before its colon and is returned unchanged.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || text[colon - 2] != ' ') return text;
  std::string padded(text, 0, colon - 1);
  padded += '0';
  padded.append(text, colon - 1);
  return padded;
#else
  return text;
#endif
}

double date_of(int year, int month, int day, int hour, int minute, int second) {
  // A date that fails to convert becomes NaN, which never compares equal, so a bad date makes the
  // comparison fail instead of matching.
  return system_time_to_variant_time(
             {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second})
      .value_or(std::nan(""));
}

TEST(Clock, TheRealClockIsTheLocalTimeInWholeSeconds) {
  // Read the system's local time around ours, so a second boundary in
  // between shows up as two different texts on the outside.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const double now = current_local_time();
    const std::time_t after = std::time(nullptr);
    // If the second changed between the two std::time reads, the expected value is unknown, so the
    // loop tries again, up to five times.
    if (before != after) continue;
    const std::tm local = local_time_of(before);
    EXPECT_EQ(
        now, date_of(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec));
    EXPECT_EQ(hour_of(now), local.tm_hour);
    EXPECT_EQ(minute_of(now), local.tm_min);
    EXPECT_EQ(second_of(now), local.tm_sec);
    return;
  }
  FAIL() << "the second changed on every attempt";
}

TEST(Clock, AFakeClockIsSetAdvancedAndNested) {
  const double start = date_of(2026, 12, 9, 23, 59, 58);
  {
    ScopedFakeClock clock(start);
    EXPECT_EQ(current_local_time(), start);
    EXPECT_EQ(format_date_time(current_local_time()), "2026/12/9 23:59:58");
    clock.advance_seconds(1);
    EXPECT_EQ(hour_of(current_local_time()), 23);
    EXPECT_EQ(minute_of(current_local_time()), 59);
    EXPECT_EQ(second_of(current_local_time()), 59);
    clock.advance_seconds(1);
    EXPECT_EQ(format_date_time(current_local_time()), with_locale_time("2026/12/10 0:00:00"));

    // Each read returns the current time and then steps one second. The two reads show 0:00:00 and
    // 0:00:01, leaving the clock at 0:00:02, and advance_on_read(0) stops the stepping. Then 3600
    // one-second steps bring it to 1:00:02.
    clock.advance_on_read(1);
    EXPECT_EQ(format_date_time(current_local_time()), with_locale_time("2026/12/10 0:00:00"));
    EXPECT_EQ(format_date_time(current_local_time()), with_locale_time("2026/12/10 0:00:01"));
    clock.advance_on_read(0);
    // Many small steps still land on whole seconds.
    for (int i = 0; i < 3600; ++i) clock.advance_seconds(1);
    EXPECT_EQ(format_date_time(clock.time()), with_locale_time("2026/12/10 1:00:02"));

    {
      ScopedFakeClock inner(date_of(2000, 1, 1, 8, 5, 9));
      EXPECT_EQ(format_date_time(current_local_time()), with_locale_time("2000/1/1 8:05:09"));
    }
    EXPECT_EQ(format_date_time(current_local_time()), with_locale_time("2026/12/10 1:00:02"));
    clock.set(date_of(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(second_of(current_local_time()), 6);
  }
  // Once the outer scope ends the real clock is back, so the time set inside no longer shows.
  EXPECT_NE(current_local_time(), date_of(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(hour_of(-1e9), 0) << "a value that cannot be converted has no hour";
}

}  // namespace
}  // namespace ck::platform
