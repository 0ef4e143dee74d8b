// Date-time values and their text over oleaut32 and kernel32.
//
// The formatting calls are the wide-character ones with the pictures
// converted from GBK with code page 936 and the result converted back with
// 936: the ANSI functions would read a GBK picture, and write the day and
// month names, in whatever ANSI code page the machine has.
#include "platform/datetime.h"

#include <windows.h>
#include <oleauto.h>

#include <climits>
#include <cmath>
#include <string>

#include "platform/codepage.h"

namespace ck::platform {
namespace {

// The locale of every formatting call: 0, the user's default locale.
constexpr LCID kUserDefaultLocale = 0;

SYSTEMTIME to_native(const SystemTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDayOfWeek = static_cast<WORD>(t.day_of_week);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  return st;
}

bool in_range(const SystemTime& t) {
  return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 &&
         t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.day_of_week >= 0 &&
         t.day_of_week <= 6;
}

using Formatter = int(WINAPI*)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int);

// One formatting call with an output buffer of `buffer_size` characters. The
// text must also fit `buffer_size` bytes as GBK (with its terminating zero),
// as it would in the ANSI call's buffer; otherwise, and on any failure, "".
Text format(Formatter formatter, DWORD flags, const SystemTime& time, std::optional<std::string_view> picture,
            std::size_t buffer_size) {
  if (!in_range(time) || buffer_size == 0 || buffer_size > static_cast<std::size_t>(INT_MAX)) return Text();
  const SYSTEMTIME st = to_native(time);
  std::u16string wide_picture;
  if (picture) wide_picture = ansi_to_wide(*picture);
  std::u16string out(buffer_size, u'\0');
  const int n =
      formatter(kUserDefaultLocale, flags, &st, picture ? reinterpret_cast<LPCWSTR>(wide_picture.c_str()) : nullptr,
                reinterpret_cast<LPWSTR>(out.data()), static_cast<int>(buffer_size));
  if (n <= 0) return Text();
  out.resize(static_cast<std::size_t>(n - 1));  // the count includes the terminating zero
  Text text = wide_to_ansi(out);
  if (text.size() + 1 > buffer_size) return Text();
  return text;
}

}  // namespace

bool variant_time_to_system_time(double time, SystemTime* out) {
  // The platform reads a NaN as a date; none is one.
  if (!std::isfinite(time)) return false;
  SYSTEMTIME st{};
  if (!::VariantTimeToSystemTime(time, &st)) return false;
  // A value just below 1 January 10000 can round up into that year, which no
  // date-time value names.
  if (st.wYear < 100 || st.wYear > 9999) return false;
  if (out) {
    out->year = st.wYear;
    out->month = st.wMonth;
    out->day_of_week = st.wDayOfWeek;
    out->day = st.wDay;
    out->hour = st.wHour;
    out->minute = st.wMinute;
    out->second = st.wSecond;
  }
  return true;
}

std::optional<double> system_time_to_variant_time(const SystemTime& time) {
  SystemTime t = time;
  t.day_of_week = 0;  // not an input
  if (!in_range(t)) return std::nullopt;
  // The platform would roll an impossible day (30 February) into the next
  // month; it is no date.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  if (t.day > kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0)) return std::nullopt;
  SYSTEMTIME st = to_native(t);
  double value = 0;
  if (!::SystemTimeToVariantTime(&st, &value)) return std::nullopt;
  return value;
}

Text get_date_format(const SystemTime& time, std::optional<std::string_view> picture, std::size_t buffer_size) {
  return format(::GetDateFormatW, 0, time, picture, buffer_size);
}

Text get_time_format(const SystemTime& time, std::optional<std::string_view> picture, bool force_24_hour,
                     std::size_t buffer_size) {
  return format(::GetTimeFormatW, force_24_hour ? TIME_FORCE24HOURFORMAT : 0, time, picture, buffer_size);
}

}  // namespace ck::platform
