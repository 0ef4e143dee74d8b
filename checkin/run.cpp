#include "checkin/run.h"

#include <string>

#include "checkin/ceilings.h"
#include "checkin/endpoints.h"
#include "checkin/literals.h"
#include "checkin/notice.h"
#include "checkin/session_state.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "text/cut.h"
#include "text/url.h"
#include "web/http_winhttp.h"

namespace ck {
namespace {

constexpr int kSuccessCountPart = 3;
constexpr std::string_view kMembershipPathAndQuery = "/fcgi-bin/comm_cgi?name=hierarchical_task_system&cmd=2&_=";
constexpr std::string_view kMobilePath = "/x/bu/mobile_checkin";

Text stamp() { return platform::format_date_time(platform::current_local_time()); }

// The counter's text as a whole number; "" (the state after start-up) is 0.
long long whole_number(std::string_view text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 999999999) break;
  }
  return value;
}

void count_success(CheckInHost& host) {
  const long long count = whole_number(host.status_part_text(kSuccessCountPart)) + 1;
  host.set_status_part_text(kSuccessCountPart, std::to_string(count));
}

void record_success(CheckInHost& host, std::string_view score) {
  log_append(host, stamp() + literals::success_words() + Text(score) + "\r\n");
}

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A score is the service's text. In a log or file line its control
// characters are dropped, so no line break of it can start a line of its own.
// (A GBK trail byte is never below 0x40, so no character is cut.)
Text for_a_line(std::string_view score) {
  Text out;
  for (char c : score)
    if (!is_control(static_cast<unsigned char>(c))) out += c;
  return out;
}

// In the push URL's query "&", "#", "%", "+" and the control characters go
// escaped, so a score cannot add a parameter, cut the message or change its
// bytes; everything else (digits as the service sends them) stays.
Text for_the_query(std::string_view score) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text out;
  for (char c : score) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_control(byte) || c == '&' || c == '#' || c == '%' || c == '+') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

void log_append(CheckInHost& host, std::string_view line) { host.append_log(line); }

void log_certificate_failure(CheckInHost& host, std::string_view request, std::string_view error) {
  log_append(host, stamp() + " " + Text(request) + literals::certificate_failed_words() + Text(error) +
                       literals::certificate_failed_end() + "\r\n");
}

Text result_path() { return platform::program_directory() + literals::result_file_name(); }

void append_result_line(std::string_view line) { platform::append_to_file(result_path(), bytes_of(line)); }

// Ours on both platforms: the shell's PathRemoveBlanksA removes only the byte
// 0x20 (under code page 936 as under 1252), never the full-width space that a
// trim must remove too.
Text trim_blanks(std::string_view text) { return trim_spaces(text); }

void run_check_in(CheckInHost& host) {
  SessionState& state = session_state();
  Text first_notice;
  Text second_notice;

  // The user's cookie with the fresh session in place of the old one.
  const Text cookie = host.cookie_text();
  state.user_id = text_between(cookie, "vwz_vuserid=", ";");
  const Text old_session = text_between(cookie, "vwz_vusession=", ";");
  Text cookie1 = old_session.empty() ? cookie : replace_text(cookie, old_session, state.session);

  Text membership_url(endpoints::MEMBERSHIP_TASK_ORIGIN);
  membership_url.append(kMembershipPathAndQuery);
  Text certificate_error;
  const Text answer1 = text_between(http_request_winhttp({.url = membership_url,
                                                          .method = kMethodGet,
                                                          .cookie = &cookie1,
                                                          .max_answer_bytes = ceilings::kMaxAnswerBytes,
                                                          .total_timeout_seconds = ceilings::kExchangeSeconds,
                                                          .ignore_certificate_errors = state.ignore_certificate_errors,
                                                          .certificate_error = &certificate_error}),
                                    "JXOutputJson=(", ")");
  if (!certificate_error.empty()) log_certificate_failure(host, literals::membership_request(), certificate_error);
  if (contains_text(answer1, "OK")) {
    const Text score1 = text_between(answer1, "score\":", ",");
    record_success(host, for_a_line(score1));
    first_notice = literals::first_success_words() + for_the_query(score1);
    if (!host.save_settings()) log_append(host, stamp() + literals::save_failed_words() + "\r\n");
    append_result_line(stamp() + literals::success_words() + for_a_line(score1) + "\r\n");
    count_success(host);
  } else if (contains_text(answer1, "Account Verify Error")) {
    log_append(host, stamp() + literals::failure_words() + "\r\n");
    first_notice = url_encode(stamp() + literals::failure_words(), false, true);
    append_result_line(stamp() + literals::failure_words() + "\r\n");
  }

  // The mobile page gets a short cookie of its own, nothing else of the user's.
  Text cookie2 = "vwz_vusession=" + state.session + ";vwz_vuserid=" + state.user_id + ";main_login=wz;";
  Text mobile_url(endpoints::MOBILE_CHECKIN_ORIGIN);
  mobile_url.append(kMobilePath);
  const Text answer2 = url_decode(http_request_winhttp({.url = mobile_url,
                                                        .method = kMethodGet,
                                                        .cookie = &cookie2,
                                                        .max_answer_bytes = ceilings::kMaxAnswerBytes,
                                                        .total_timeout_seconds = ceilings::kExchangeSeconds}),
                                  true);
  if (contains_text(answer2, endpoints::SERVICE_DOMAIN)) {
    const Text score2 = trim_blanks(text_between(answer2, "    x", "</"));
    record_success(host, for_a_line(score2));
    second_notice = literals::second_words() + for_the_query(score2);
    append_result_line(stamp() + literals::success_words() + for_a_line(score2) + "\r\n");
    count_success(host);
  } else if (contains_text(answer2, "Unauthorized")) {
    log_append(host, stamp() + literals::failure_words() + "\r\n");
    second_notice = literals::failure_words();
    append_result_line(stamp() + literals::failure_words() + "\r\n");
  }

  send_result_notice(host, first_notice, second_notice);
}

}  // namespace ck
