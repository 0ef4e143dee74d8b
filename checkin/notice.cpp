#include "checkin/notice.h"

#include "checkin/ceilings.h"
#include "checkin/endpoints.h"
#include "checkin/literals.h"
#include "checkin/run.h"
#include "checkin/session_state.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "web/http_winhttp.h"

namespace ck {

void send_result_notice(CheckInHost& host, std::string_view first_notice, std::string_view second_notice) {
  const Text stamp = platform::format_date_time(platform::current_local_time());
  // Only the failure text in first_notice comes escaped; the exchange
  // escapes the blanks and the Chinese texts of the rest on the way out.
  Text url(endpoints::PUSH_ENDPOINT_BASE);
  url.append(host.server_key_text()).append(".send?text=").append(stamp).append(first_notice).append(second_notice);
  // The answer is not looked at; but a key that went nowhere for want of a
  // certificate that checks out is worth the user's knowing.
  Text certificate_error;
  http_request_winhttp({.url = url,
                        .max_answer_bytes = ceilings::kMaxAnswerBytes,
                        .total_timeout_seconds = ceilings::kExchangeSeconds,
                        .ignore_certificate_errors = session_state().ignore_certificate_errors,
                        .certificate_error = &certificate_error});
  if (!certificate_error.empty()) log_certificate_failure(host, literals::push_request(), certificate_error);
}

}  // namespace ck
