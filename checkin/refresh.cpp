/*
 * Refreshes the web session before each daily check-in, then runs it. It copies the host's
 * certificate switch into the shared session record and posts the user's cookie and token to the
 * refresh endpoint. It stores the vusession value cut from the answer and then calls run_check_in.
 * That call reads the session and the switch from session_state(), so both must be set before it.
 */
#include "checkin/refresh.h"

#include <string>

#include "checkin/ceilings.h"
#include "checkin/endpoints.h"
#include "checkin/literals.h"
#include "checkin/run.h"
#include "checkin/session_state.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "text/codepage.h"
#include "text/cut.h"
#include "web/field_list.h"
#include "web/http_com.h"

namespace ck {
namespace {

constexpr std::string_view kRefreshPathAndQuery =
    "/user/auth_refresh?vappid=73111083&vsecret=9c79d2949a9045ff7b9d2ea790cd33a08e91a8fbab1bb124"
    "&type=wz&g_tk=&g_vstk=";
constexpr std::string_view kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/47.0.2526.80 "
    "Safari/537.36 Core/1.47.277.400 WZBrowser/9.4.7658.400";

}  // namespace

void refresh_session(CheckInHost& host) {
  SessionState& state = session_state();
  // Read afresh on every run, so each later request that takes the switch from session_state()
  // follows the current setting.
  state.ignore_certificate_errors = host.ignore_certificate_errors();
  if (state.ignore_certificate_errors)
    log_append(host, platform::format_date_time(platform::current_local_time()) + " " +
                         literals::certificate_check_off_words() + "\r\n");
  {
    FieldList headers;
    headers.add_field("User-Agent", kUserAgent);
    Text header_text = headers.header_text();

    // The token goes in as typed: the service expects it unescaped.
    Text url(endpoints::SESSION_REFRESH_ORIGIN);
    // The token is appended after "g_vstk=", the last parameter, so it becomes that parameter's
    // whole value.
    url.append(kRefreshPathAndQuery).append(host.vstk_text());
    Text cookie = host.cookie_text();

    Text certificate_error;
    const Bytes answer = http_request_com({
        .url = url,
        .method = kMethodPost,
        .cookie = &cookie,
        .request_headers = &header_text,
        .max_answer_bytes = ceilings::kMaxAnswerBytes,
        .total_timeout_seconds = ceilings::kExchangeSeconds,
        .ignore_certificate_errors = state.ignore_certificate_errors,
        .certificate_error = &certificate_error,
    });
    if (!certificate_error.empty()) log_certificate_failure(host, literals::refresh_request(), certificate_error);
    // The answer's bytes go through the charset conversion before the session value is cut out
    // between the key and the next quote.
    const Text text = text_of(convert_charset(answer));
    // Replaced on every run, by "" too: a stale session is never reused.
    state.session = text_between(text, "vusession\":\"", "\"");
  }
  // Called after the block, so the request's locals are gone and the new session is already
  // stored.
  run_check_in(host);
}

}  // namespace ck
