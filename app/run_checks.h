// States in which the daily run cannot succeed, found before it fails, each
// with one plain line (GBK, no time stamp) naming what to do.
#pragma once

#include <optional>
#include <string_view>

#include "checkin/host.h"
#include "platform/types.h"

namespace ck {

// For the three lists' texts: a line when the clock never shows them (a
// typed "08", "60", a missing or an extra field, anything but a plain
// number), or when the hour and minute are among the skipped ones; nullopt
// when the chosen second comes round every day.
std::optional<Text> time_problem(std::string_view hour_text, std::string_view minute_text,
                                 std::string_view second_text);

// A line when the cookie box holds nothing but blanks.
std::optional<Text> cookie_problem(const CheckInHost& host);

// A line when the result file beside the program cannot be appended to (it
// is created, empty, when missing, as the run would).
std::optional<Text> folder_problem();

}  // namespace ck
