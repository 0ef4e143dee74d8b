/*
 * Runs one HTTP exchange through a WinHttpRequest object inside a COM scope declared before it.
 * Timeouts, ceilings and the proxy are set before Open, and the redirect and certificate options
 * after it. The header text is then completed from the defaults table, normalized and set line by
 * line; the cookie and any Basic proxy credentials are set as headers of their own. After Send,
 * the body, headers and status are read, and response cookies are collected and optionally merged.
 * Every object step goes through one guard, so with no object each step does nothing.
 */
#include "web/http_com.h"

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "platform/com.h"
#include "platform/winhttp.h"
#include "text/cut.h"
#include "web/base64.h"
#include "web/cookies.h"
#include "web/headers.h"
#include "web/literals.h"
#include "web/method.h"

namespace ck {
namespace {

namespace p = platform;

// 2147483 seconds times 1000 is 2147483000 ms, just under 2147483647.
constexpr long kMaxTimeoutSeconds = 2147483;  // the largest that fits 32-bit milliseconds
// Unknown authority, wrong usage, wrong name, bad date.
constexpr long kSslErrorIgnoreFlags = 0x3300;

// A row is appended only when its test text is absent from the headers.
struct DefaultHeader {
  std::string_view test;
  std::string_view appended;  // "" for the Referer, which takes the URL
  bool post_only;
};

// Rows are appended in this order, each with a leading CR LF; the Content-Type row applies only to
// method 1.
constexpr DefaultHeader kDefaultHeaders[] = {
    {"Accept:", "\r\nAccept: */*", false},
    {"Referer:", "", false},
    {"Accept-Language:", "\r\nAccept-Language: zh-cn", false},
    {"User-Agent:", "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", false},
    {"Content-Type:", "\r\nContent-Type: application/x-www-form-urlencoded", true},
};

}  // namespace

Bytes http_request_com(const HttpRequestCom& a) {
  p::ComScope com;
  // For example, a method of 9 or -1 is sent as 0.
  const int method = a.method < 0 || a.method > 7 ? 0 : a.method;

  // A shared_ptr copy is the exchange's own reference; a borrowed object
  // stays alive for its owner when this one goes.
  std::shared_ptr<p::WinHttpRequest> object =
      a.request_object ? *a.request_object : p::create_object<p::WinHttpRequest>();
  // Only a failed creation returns early with no outputs written; a supplied empty object goes on
  // through every step.
  if (!a.request_object && !object) return {};
  // A call on no object fails like any failing call: no effect, no value.
  auto call = [&](auto&& step) {
    if (object) step(*object);
  };

  if (a.timeout_seconds != -1) {
    // For example, 0 gives 15000 ms, and 3000000 seconds is held at 2147483000 ms.
    const long ms = a.timeout_seconds < 1 ? 15000 : std::min<long>(a.timeout_seconds, kMaxTimeoutSeconds) * 1000;
    call([&](p::WinHttpRequest& o) { o.set_timeouts(ms, ms, ms, ms); });
  }
  if (a.max_answer_bytes > 0 || a.total_timeout_seconds > 0)
    call([&](p::WinHttpRequest& o) {
      // A negative total, such as -5, clamps to 0 ms.
      o.set_ceilings(a.max_answer_bytes, std::clamp<long>(a.total_timeout_seconds, 0, kMaxTimeoutSeconds) * 1000);
    });
  if (!a.proxy.empty())
    call([&](p::WinHttpRequest& o) { o.set_proxy(p::WinHttpRequest::kProxySettingProxy, p::ansi_to_wide(a.proxy)); });
  call([&](p::WinHttpRequest& o) { o.open(p::ansi_to_wide(method_name(method)), p::ansi_to_wide(a.url), false); });
  if (a.no_redirect) call([&](p::WinHttpRequest& o) { o.set_option(p::WinHttpRequest::kOptionEnableRedirects, 0); });
  // Set either way. Its failure is not looked at: the default it would
  // change is 0, so a failed call leaves every certificate checked (Wine's
  // object answers E_NOTIMPL to the option).
  const long ignored = a.ignore_certificate_errors ? kSslErrorIgnoreFlags : 0;
  call([&](p::WinHttpRequest& o) { o.set_option(p::WinHttpRequest::kOptionSslErrorIgnoreFlags, ignored); });

  Text own_headers;
  // With a caller's text, the defaults and normalization below are written back into it.
  Text& headers = a.request_headers ? *a.request_headers : own_headers;
  if (a.add_default_headers) {
    for (const auto& row : kDefaultHeaders) {
      if (row.post_only && method != 1) continue;
      if (contains_text(headers, row.test, true)) continue;
      // An empty appended text marks the Referer row, whose value is the request URL.
      headers += row.appended.empty() ? "\r\nReferer: " + Text(a.url) : Text(row.appended);
    }
  }
  if (a.normalize_headers) headers = normalize_header_names(headers);

  auto set_header = [&](std::string_view name, std::string_view value) {
    call([&](p::WinHttpRequest& o) { o.set_request_header(p::ansi_to_wide(name), p::ansi_to_wide(value)); });
  };
  if (!a.proxy.empty() && !a.proxy_user.empty() && a.proxy_auth_mode == 1) {
    const Text credentials = Text(a.proxy_user) + ":" + Text(a.proxy_password);
    set_header("Proxy-Authorization", "Basic " + base64_encode(bytes_of(credentials)));
  }
  if (a.cookie) {
    // Removes the "Cookie:" prefix so that it does not end up inside the Cookie header's value.
    if (!a.cookie->empty() && contains_text(*a.cookie, "Cookie:", true))
      *a.cookie = replace_text(*a.cookie, "Cookie:", "", true);
    set_header("Cookie", *a.cookie);
  }
  // Without any CR LF the whole text is taken as one header line.
  if (!contains_text(headers, "\r\n")) {
    set_header(header_name(headers), header_value(headers));
  } else {
    for (const auto& line : split_text(headers, "\r\n")) {
      if (line.empty()) continue;
      const Text name = header_name(line);
      const Text value = header_value(line);
      // A keep-alive Connection line is not passed on.
      if (name == "Connection" && value == "keep-alive") continue;
      set_header(name, value);
    }
  }

  auto sent = [&](p::WinHttpRequest& o, bool ok) {
    // Only a failed Send whose error is a certificate error writes this output.
    if (!ok && a.certificate_error && p::is_certificate_error(static_cast<p::DWORD>(o.send_error())))
      *a.certificate_error = literals::winhttp_error(literals::WinHttpError::send_request);
  };
  if (!a.body_bytes.empty()) {
    const Bytes body(a.body_bytes.begin(), a.body_bytes.end());
    call([&](p::WinHttpRequest& o) { sent(o, o.send(body)); });
  } else {
    call([&](p::WinHttpRequest& o) { sent(o, o.send(p::ansi_to_wide(a.body_text))); });
  }

  Bytes body;
  std::u16string raw_headers;
  long status = 0;
  if (object) {
    // Each read falls back on its own, so a failed exchange yields an empty body, empty headers
    // and status 0.
    body = object->response_body().value_or(Bytes{});
    raw_headers = object->get_all_response_headers().value_or(std::u16string{});
    status = object->status().value_or(0);
  }
  const Text response_headers = p::wide_to_ansi(raw_headers);
  if (a.response_headers) *a.response_headers = response_headers;
  if (a.status_code) *a.status_code = static_cast<int>(status);
  Text cookies = collect_set_cookies(response_headers);
  // The merge result replaces the collected cookies before they are written out.
  if (a.merge_response_cookies && a.cookie) cookies = merge_cookies(a.cookie, cookies);
  if (a.response_cookies) *a.response_cookies = cookies;

  object.reset();  // before COM goes
  return body;
}

}  // namespace ck
