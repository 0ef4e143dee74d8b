// The system's date-time text, the same on every platform: the conversion
// and the two formatting calls are each platform's (posix/, windows/).
#include "platform/datetime.h"

namespace ck::platform {

Text format_date_time(double time, std::optional<std::string_view> date_format,
                      std::optional<std::string_view> time_format, bool force_24_hour) {
  SystemTime t;
  if (!variant_time_to_system_time(time, &t)) return Text();
  return get_date_format(t, date_format) + ' ' + get_time_format(t, time_format, force_24_hour);
}

}  // namespace ck::platform
