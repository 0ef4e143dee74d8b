#include "web/http_winhttp.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/memory.h"
#include "platform/message_pump.h"
#include "platform/utf16.h"
#include "platform/winhttp.h"
#include "text/codepage.h"
#include "text/cut.h"
#include "text/regex_matcher.h"
#include "web/decode.h"
#include "web/headers.h"
#include "web/literals.h"
#include "web/method.h"

namespace ck {
namespace {

using literals::WinHttpError;
namespace p = platform;

// Timeouts are 32-bit millisecond counts; a larger number of seconds is held
// at the largest that fits instead of overflowing.
constexpr int kMaxTimeoutSeconds = 2147483;

// Unknown authority, wrong usage, wrong name, bad date.
constexpr p::DWORD kIgnoreCertificateErrors =
    p::SECURITY_FLAG_IGNORE_UNKNOWN_CA | p::SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
    p::SECURITY_FLAG_IGNORE_CERT_CN_INVALID | p::SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;

struct DefaultHeader {
  std::string_view searched;
  std::string_view line;
  bool post_only;
};

constexpr DefaultHeader kDefaultHeaders[] = {
    {"User-Agent: ", "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n", false},
    {"Accept: ", "Accept: text/html, application/xhtml+xml, */*\r\n", false},
    {"Accept-Encoding: ", "Accept-Encoding: gbk, GB2312\r\n", false},
    {"Accept-Language: ", "Accept-Language: zh-cn\r\n", false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded\r\n", true},
    {"Cache-Control: ", "Cache-Control: no-cache\r\n", false},
};

// The UTF-16 units of gbk_to_utf16's bytes, without the zero unit (the
// string keeps its own).
std::u16string wide(std::string_view text) {
  std::u16string units = p::utf16_le_units(gbk_to_utf16(text));
  if (!units.empty() && units.back() == u'\0') units.pop_back();
  return units;
}

Text narrow(std::u16string_view units) { return utf16_to_gbk(p::utf16_le_bytes(units)); }

Text header_block(const HttpRequestWinhttp& a, const Text& cookie) {
  Text block = a.request_headers.empty() ? Text() : Text(a.request_headers) + "\r\n";
  if (a.add_default_headers) {
    for (const auto& row : kDefaultHeaders) {
      if (row.post_only && a.method != 1) continue;
      if (!contains_text(block, row.searched, true)) block += row.line;
    }
  }
  if (a.normalize_headers) block = normalize_header_names(block);
  if (contains_text(block, "Connection") && named_header_value(block, "Connection") == "keep-alive")
    block = replace_text(block, "Connection: keep-alive\r\n", "");
  // A Cookie line of the caller's wins over the cookie argument.
  if (!contains_text(block, "Cookie:", true) && !cookie.empty()) {
    if (contains_text(cookie, "Cookie:", true))
      block += "\r\n" + cookie + "\r\n";
    else
      block += "\r\nCookie: " + cookie + "\r\n";
  }
  return block;
}

enum class Ending {
  pump_first,  // process pending window messages, then close
  at_once,     // close without processing messages
};

struct Handles {
  p::HINTERNET session = nullptr;
  p::HINTERNET connect = nullptr;
  p::HINTERNET request = nullptr;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {  // reverse order of opening; a handle never opened is skipped
    if (request) p::WinHttpCloseHandle(request);
    if (connect) p::WinHttpCloseHandle(connect);
    if (session) p::WinHttpCloseHandle(session);
  }
};

bool set_dword_option(p::HINTERNET request, p::DWORD option, p::DWORD value) {
  return p::WinHttpSetOption(request, option, &value, sizeof value);
}

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// A control byte inside a line (a CR or LF that is not a CR LF line end
// among them) would let a value put a header line of its own on the wire.
bool has_control_inside_a_line(std::string_view block) {
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (block[i] == '\r' && i + 1 < block.size() && block[i + 1] == '\n') {
      ++i;
    } else if (is_control(block[i])) {
      return true;
    }
  }
  return false;
}

}  // namespace

Text named_header_value(std::string_view header_block, std::string_view name) {
  for (const auto& line : split_text(header_block, "\r\n"))
    if (std::string_view(line).substr(0, name.size()) == name) return text_after_last(line, Text(name) + ": ");
  return {};
}

Text http_request_winhttp(const HttpRequestWinhttp& a) {
  RegexMatcher matcher;  // created first and destroyed last: COM for the whole exchange
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const bool timed = a.total_timeout_seconds > 0;
  const auto total = std::chrono::seconds(std::min(a.total_timeout_seconds, kMaxTimeoutSeconds));
  auto out_of_time = [&] { return timed && Clock::now() - start >= total; };
  Text result;
  Ending ending;
  {
    Handles h;
    auto report = [&](WinHttpError error) {
      if (a.status_text) *a.status_text = literals::winhttp_error(error);
    };
    // A network step's failure; one for the certificate is named apart.
    auto report_network = [&](WinHttpError error) {
      report(error);
      if (a.certificate_error && p::is_certificate_error(p::winhttp_last_error()))
        *a.certificate_error = literals::winhttp_error(error);
    };
    ending = [&] {
      if (!p::WinHttpCheckPlatform()) return report(WinHttpError::not_supported), Ending::pump_first;

      const std::u16string url = wide(a.url);
      p::URL_COMPONENTS parts{};
      parts.dwStructSize = sizeof parts;
      parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
          static_cast<p::DWORD>(-1);
      if (!p::WinHttpCrackUrl(url.c_str(), static_cast<p::DWORD>(url.size()), 0, &parts))
        return report(WinHttpError::crack_url), Ending::pump_first;
      const Text host = narrow({parts.lpszHostName, parts.dwHostNameLength});
      const bool https = parts.nScheme == p::INTERNET_SCHEME_HTTPS;
      const std::u16string_view path(parts.lpszUrlPath, parts.dwUrlPathLength);
      const std::u16string_view extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
      // An empty path is "/"; the query of "http://host?a=1" still travels.
      const std::u16string object =
          (path.empty() ? std::u16string(u"/") : std::u16string(path)) + std::u16string(extra);

      const Text proxy_name = a.proxy.empty() ? Text() : (https ? Text(a.proxy) : "http=" + Text(a.proxy));
      const std::u16string proxy_wide = wide(proxy_name);
      h.session = p::WinHttpOpen(nullptr,
                                 a.proxy.empty() ? p::WINHTTP_ACCESS_TYPE_NO_PROXY : p::WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                                 proxy_wide.c_str(), nullptr, 0);
      if (!h.session) return report(WinHttpError::open_session), Ending::pump_first;

      int t = a.timeout_seconds > 0 ? std::min(a.timeout_seconds, kMaxTimeoutSeconds) * 1000 : 30000;
      // No one wait may outlast the whole. Between the waits the clock is
      // read again, so a server that sends a byte now and then (which no
      // idle timeout ends) is cut off too.
      if (timed) t = std::min(t, static_cast<int>(total.count()) * 1000);
      if (!p::WinHttpSetTimeouts(h.session, t, t, t, t)) return report(WinHttpError::set_timeouts), Ending::pump_first;

      h.connect = p::WinHttpConnect(h.session, wide(host).c_str(), parts.nPort, 0);
      if (!h.connect) return report(WinHttpError::connect), Ending::pump_first;

      const std::string_view verb = method_name(a.method);
      h.request = p::WinHttpOpenRequest(h.connect, wide(verb).c_str(), object.c_str(), nullptr, nullptr, nullptr,
                                        https ? p::WINHTTP_FLAG_SECURE : 0);
      if (!h.request) return report(WinHttpError::open_request), Ending::pump_first;

      if (!a.server_user.empty() && !a.server_password.empty() &&
          !p::WinHttpSetCredentials(h.request, p::WINHTTP_AUTH_TARGET_SERVER, p::WINHTTP_AUTH_SCHEME_BASIC,
                                    wide(a.server_user).c_str(), wide(a.server_password).c_str(), nullptr))
        return report(WinHttpError::credentials), Ending::at_once;
      if (!a.proxy_user.empty() && !a.proxy_password.empty() &&
          !p::WinHttpSetCredentials(h.request, p::WINHTTP_AUTH_TARGET_PROXY, p::WINHTTP_AUTH_SCHEME_BASIC,
                                    wide(a.proxy_user).c_str(), wide(a.proxy_password).c_str(), nullptr))
        return report(WinHttpError::credentials), Ending::at_once;

      // Set for plain HTTP requests too; certificate errors are ignored only
      // when the caller asks for it.
      if (!set_dword_option(h.request, p::WINHTTP_OPTION_SECURITY_FLAGS,
                            a.ignore_certificate_errors ? kIgnoreCertificateErrors : 0))
        return report(WinHttpError::security_flags), Ending::at_once;
      // Without a cookie of the caller's, WinHttp adds none of its own. With
      // one, WinHttp's cookie handling stays at its default: the caller's
      // Cookie line goes out as built below.
      const Text cookie = a.cookie ? *a.cookie : Text();
      if (cookie.empty() && !set_dword_option(h.request, p::WINHTTP_OPTION_DISABLE_FEATURE, p::WINHTTP_DISABLE_COOKIES))
        return report(WinHttpError::disable_cookies), Ending::at_once;
      if (a.no_redirect &&
          !set_dword_option(h.request, p::WINHTTP_OPTION_DISABLE_FEATURE, p::WINHTTP_DISABLE_REDIRECTS))
        return report(WinHttpError::disable_redirects), Ending::at_once;

      // An empty block (no defaults, no caller headers, no cookie) needs no call.
      // A block that opens with an empty line (only the cookie, without
      // defaults or caller lines) goes without it: WinHttp wants every line a
      // header, Wine's refuses the block outright, and the line carries none.
      Text lines = header_block(a, cookie);
      while (lines.starts_with("\r\n")) lines.erase(0, 2);
      // The cookie is one line's value, often cut from an earlier answer
      // (a session): a CR LF in it would start a line of the network's
      // making. Such a block is refused rather than cleaned, as the
      // platforms' own checks differ, and a changed value is of no more use
      // to the server than none.
      if (std::any_of(cookie.begin(), cookie.end(), is_control) || has_control_inside_a_line(lines))
        return report(WinHttpError::add_headers), Ending::pump_first;
      const std::u16string block = wide(lines);
      if (!block.empty() && !p::WinHttpAddRequestHeaders(h.request, block.c_str(), static_cast<p::DWORD>(block.size()),
                                                         p::WINHTTP_ADDREQ_FLAG_ADD))
        return report(WinHttpError::add_headers), Ending::pump_first;

      // The cookie is the first host's: a redirect elsewhere goes without it.
      if (!p::winhttp_keep_cookies_to_host(h.request, wide(host).c_str()))
        return report(WinHttpError::disable_redirects), Ending::at_once;

      const std::span<const std::uint8_t> body =
          !a.body_bytes.empty() ? a.body_bytes
                                : std::span<const std::uint8_t>(
                                      reinterpret_cast<const std::uint8_t*>(a.body_text.data()), a.body_text.size());
      const auto body_size = static_cast<p::DWORD>(body.size());
      if (!p::WinHttpSendRequest(h.request, nullptr, 0, body.empty() ? nullptr : body.data(), body_size, body_size, 0))
        return report_network(WinHttpError::send_request), Ending::pump_first;
      if (!p::WinHttpReceiveResponse(h.request, nullptr) || out_of_time())
        return report_network(WinHttpError::receive_response), Ending::pump_first;

      // Each piece is read into a zero-filled tail of exactly the reported
      // size, so the answer is not copied a second time. The room doubles
      // when it runs out, with the large-page hint for a big body.
      Bytes answer;
      for (;;) {
        if (out_of_time()) return report(WinHttpError::read_data), Ending::pump_first;
        p::DWORD available = 0;
        if (!p::WinHttpQueryDataAvailable(h.request, &available) || available < 1) break;
        const std::size_t old = answer.size();
        // Checked before the room is made, so an answer past the ceiling
        // never takes more memory than the ceiling and one piece.
        if (a.max_answer_bytes > 0 && available > a.max_answer_bytes - old)
          return report(WinHttpError::read_data), Ending::pump_first;
        if (old + available > answer.capacity())
          p::reserve_large(answer, std::max(old + available, 2 * answer.capacity()));
        answer.resize(old + available);
        p::DWORD got = 0;
        if (!p::WinHttpReadData(h.request, answer.data() + old, available, &got)) {
          answer.resize(old);
          report(WinHttpError::read_data);
          break;
        }
        answer.resize(old + std::min(got, available));
      }

      p::DWORD size = 0;
      p::WinHttpQueryHeaders(h.request, p::WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &size, nullptr);
      std::u16string raw((size + 1) / 2, u'\0');
      p::DWORD length = size;
      if (!p::WinHttpQueryHeaders(h.request, p::WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr,
                                  raw.empty() ? nullptr : raw.data(), &length, nullptr))
        return Ending::pump_first;
      const Text headers = narrow(raw);
      if (a.response_headers) *a.response_headers = headers;
      result = decode_winhttp_response({.response_headers = headers,
                                        .body = answer,
                                        .cookie = a.cookie,
                                        .merge_response_cookies = a.merge_response_cookies,
                                        .matcher = &matcher,
                                        .status_text = a.status_text,
                                        .response_cookies = a.response_cookies,
                                        .redirect_location = a.redirect_location});
      // The body is handed over rather than copied: nothing reads it after this.
      if (a.response_bytes) *a.response_bytes = std::move(answer);
      return Ending::pump_first;
    }();
    if (ending == Ending::pump_first) p::process_pending_messages();
  }
  return result;
}

}  // namespace ck
