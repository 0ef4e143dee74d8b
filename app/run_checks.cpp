/*
 * Checks that run before the daily check-in and report each state that would make it fail as one
 * line, or nullopt when the state is fine. The time check reads the three list texts strictly, as
 * the clock writes them, while the countdown elsewhere reads them loosely. So a typed "08" still
 * gets a countdown, but it is reported here, because the clock's "8" never equals it.
 */
#include "app/run_checks.h"

#include <vector>

#include "app/literals.h"
#include "app/trigger.h"
#include "checkin/run.h"
#include "platform/files.h"
#include "text/cut.h"

namespace ck {
namespace {

// The number a field shows when the clock writes it ("%d", no padding), or
// -1 when the clock never writes it that way.
int clock_field(std::string_view field, int limit) {
  // Accepts only what "%d" prints. "7" gives 7, while "08", "", "123" and "+5" all give -1.
  if (field.empty() || field.size() > 2 || (field.size() == 2 && field[0] == '0')) return -1;
  int value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value < limit ? value : -1;
}

}  // namespace

std::optional<Text> time_problem(std::string_view hour_text, std::string_view minute_text,
                                 std::string_view second_text) {
  Text joined;
  joined.append(hour_text).append(":").append(minute_text).append(":").append(second_text);
  // The texts are joined and then split again, so a ':' typed inside one list makes four or more
  // fields. That case fails the three-field test below.
  const std::vector<Text> fields = split_text(joined, ":");
  const bool three = fields.size() == 3;
  const int hour = three ? clock_field(fields[0], 24) : -1;
  const int minute = three ? clock_field(fields[1], 60) : -1;
  const int second = three ? clock_field(fields[2], 60) : -1;
  if (hour < 0 || minute < 0 || second < 0)
    return literals::impossible_time_before() + joined + literals::impossible_time_after();
  if (is_suppressed_time(hour, minute)) return literals::suppressed_time();
  return std::nullopt;
}

std::optional<Text> cookie_problem(const CheckInHost& host) {
  // Any character left after trimming means the cookie box is not only blanks.
  if (trim_blanks(host.cookie_text()).find_first_not_of(" \t\r\n") != Text::npos) return std::nullopt;
  return literals::empty_cookie();
}

std::optional<Text> folder_problem() {
  // Appending zero bytes creates the file when it is missing and touches nothing else. Failure
  // means the run's own append would fail too.
  if (platform::append_to_file(result_path(), Bytes())) return std::nullopt;
  return literals::unwritable_folder();
}

}  // namespace ck
