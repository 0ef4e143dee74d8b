// The request object on Linux: an object of ours, built on the WinHttp API
// layer (platform/winhttp.h), which it opens and closes for each Send: one
// session, connection and request per exchange, as the API layer does.
// Besides the interface's rules it refuses what the system's object would
// take: a second Send after one open, a method or header name that is not a
// token, unknown certificate flags, a timeout below -1, a proxy list that
// does not parse.
// Everything runs on the GUI thread; nothing here is locked.
#include "platform/winhttp_request.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/ascii.h"
#include "platform/posix/proxy_list.h"
#include "platform/utf16.h"
#include "platform/winhttp.h"

namespace ck::platform {
namespace {

// Every session that transfer opens uses this as its user agent.
constexpr char16_t kUserAgent[] = u"Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
// set_option refuses any value with a bit outside these four, so only these flags ever reach
// WINHTTP_OPTION_SECURITY_FLAGS.
constexpr long kKnownSslFlags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
                                SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;

// Closes what was opened, in reverse order, on every path.
struct Handles {
  HINTERNET session = nullptr;
  HINTERNET connect = nullptr;
  HINTERNET request = nullptr;
  Handles() = default;
  // Copying is deleted so that no two owners close the same handle.
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  // Request closes before connection and connection before session, since each was opened from the
  // one before; a member still null was never reached, so an early return in transfer closes only
  // what exists.
  ~Handles() {
    if (request) WinHttpCloseHandle(request);
    if (connect) WinHttpCloseHandle(connect);
    if (session) WinHttpCloseHandle(session);
  }
};

// The first query passes no buffer and only learns the size in bytes; under one char16_t there is
// nothing to read. The second call fills the buffer, which is then trimmed to the byte count it
// reports, for example 12 bytes giving 6 characters.
bool query_text(HINTERNET request, DWORD level, std::u16string* out) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, level, nullptr, nullptr, &size, nullptr);
  if (size < sizeof(char16_t)) return false;
  std::u16string buffer(size / sizeof(char16_t), u'\0');
  if (!WinHttpQueryHeaders(request, level, nullptr, buffer.data(), &size, nullptr)) return false;
  buffer.resize(size / sizeof(char16_t));
  *out = std::move(buffer);
  return true;
}

// Clamps to the int range so a long wider than int cannot wrap; on a 64-bit long, 3000000000
// becomes INT_MAX.
int to_int(long ms) { return static_cast<int>(std::clamp<long>(ms, INT_MIN, INT_MAX)); }

}  // namespace

// A new open clears the headers and the response but keeps timeouts, proxy, options and ceilings
// for later sends.
struct WinHttpRequest::State {
  bool perform(const Bytes& body);
  bool transfer(const Bytes& body);

  struct Header {
    std::u16string name;
    std::u16string value;
  };
  struct Response {
    long status = 0;
    std::u16string status_text;
    std::u16string headers;
    Bytes body;
  };

  // send needs opened_ and not sent_; sent_ is set only when a transfer succeeds, so a failed send
  // may be tried again without reopening.
  bool opened_ = false;
  bool sent_ = false;
  std::u16string method_;
  std::u16string url_;
  std::vector<Header> headers_;
  // Same order as the setter; -1 is accepted and passed on as it stands.
  long timeouts_[4] = {0, 60000, 30000, 30000};
  long proxy_setting_ = kProxySettingDefault;
  std::u16string proxy_server_;
  std::u16string proxy_bypass_;
  long ssl_ignore_flags_ = 0;
  bool redirects_ = true;
  // Zero here means no ceiling on the body and no overall deadline.
  std::size_t max_body_ = 0;
  long total_ms_ = 0;
  // Empty until a send succeeds after the latest open; every response getter returns nullopt until
  // then.
  std::optional<Response> response_;
  long send_error_ = 0;
};

WinHttpRequest::WinHttpRequest() : state_(std::make_unique<State>()) {}
WinHttpRequest::~WinHttpRequest() = default;

bool WinHttpRequest::open(std::u16string_view method, std::u16string_view url, bool async) {
  // A string_view need not end in a zero, so the URL is copied before cracking; it is cracked here
  // only to refuse one that does not parse, and transfer cracks it again.
  if (async || !is_http_token(method) || url.empty()) return false;
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  const std::u16string copy(url);
  if (!WinHttpCrackUrl(copy.c_str(), static_cast<DWORD>(copy.size()), 0, &c)) return false;
  state_->method_ = std::u16string(method);
  state_->url_ = copy;
  state_->headers_.clear();
  state_->response_.reset();
  state_->opened_ = true;
  state_->sent_ = false;
  return true;
}

bool WinHttpRequest::set_timeouts(long resolve_ms, long connect_ms, long send_ms, long receive_ms) {
  const long values[4] = {resolve_ms, connect_ms, send_ms, receive_ms};
  // All four are checked before any is stored, so one bad value leaves the old timeouts in place.
  if (std::any_of(std::begin(values), std::end(values), [](long v) { return v < -1 || v > INT_MAX; })) return false;
  std::copy(std::begin(values), std::end(values), state_->timeouts_);
  return true;
}

bool WinHttpRequest::set_ceilings(std::size_t max_body_bytes, long total_ms) {
  if (total_ms < 0) return false;
  state_->max_body_ = max_body_bytes;
  state_->total_ms_ = total_ms;
  return true;
}

bool WinHttpRequest::set_proxy(long setting, std::u16string_view server, std::u16string_view bypass) {
  // Default and direct drop any earlier server and bypass lists.
  if (setting == kProxySettingDefault || setting == kProxySettingDirect) {
    state_->proxy_setting_ = setting;
    state_->proxy_server_.clear();
    state_->proxy_bypass_.clear();
    return true;
  }
  // Only the named-proxy setting with a server list that parses is accepted; the bypass list is
  // not checked.
  if (setting != kProxySettingProxy || !parse_proxy_list(utf16_to_utf8(server))) return false;
  state_->proxy_setting_ = setting;
  state_->proxy_server_ = std::u16string(server);
  state_->proxy_bypass_ = std::u16string(bypass);
  return true;
}

bool WinHttpRequest::set_option(long option, long value) {
  switch (option) {
    case kOptionSslErrorIgnoreFlags:
      if (value & ~kKnownSslFlags) return false;
      state_->ssl_ignore_flags_ = value;
      return true;
    case kOptionEnableRedirects: state_->redirects_ = value != 0; return true;
    default: return false;
  }
}

std::optional<long> WinHttpRequest::option(long option) const {
  switch (option) {
    case kOptionSslErrorIgnoreFlags: return state_->ssl_ignore_flags_;
    case kOptionEnableRedirects: return state_->redirects_ ? 1 : 0;
    default: return std::nullopt;
  }
}

bool WinHttpRequest::set_request_header(std::u16string_view name, std::u16string_view value) {
  if (!state_->opened_ || state_->sent_ || !is_http_token(name)) return false;
  // Control characters, CR and LF among them, are refused so each value stays on its own header
  // line.
  if (std::any_of(value.begin(), value.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; })) return false;
  // A header of the same name, in any ASCII case, is removed first; an empty value therefore only
  // removes it.
  state_->headers_.erase(
      std::remove_if(state_->headers_.begin(), state_->headers_.end(),
                     [&](const State::Header& h) { return equals_ignoring_ascii_case(h.name, name); }),
      state_->headers_.end());
  if (!value.empty()) state_->headers_.push_back({std::u16string(name), std::u16string(value)});
  return true;
}

bool WinHttpRequest::send(std::u16string_view text) {
  // A text body is sent as its UTF-8 bytes.
  const std::string utf8 = utf16_to_utf8(text);
  return state_->perform(Bytes(utf8.begin(), utf8.end()));
}

bool WinHttpRequest::send(const Bytes& body) { return state_->perform(body); }

long WinHttpRequest::send_error() const { return state_->send_error_; }

bool WinHttpRequest::State::perform(const Bytes& body) {
  send_error_ = 0;
  // send_error_ was cleared first, so a send refused for the object's state reports 0 rather than
  // an older error.
  if (!opened_ || sent_) return false;
  // Every later failure is a WinHttp call's; its reason is the send's.
  const bool ok = transfer(body);
  if (!ok) send_error_ = static_cast<long>(winhttp_last_error());
  return ok;
}

bool WinHttpRequest::State::transfer(const Bytes& body) {
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  // Nonzero lengths with null pointers make the cracker point into url_ for these parts; they are
  // copied into strings at once.
  c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url_.c_str(), static_cast<DWORD>(url_.size()), 0, &c)) return false;
  const std::u16string host(c.lpszHostName, c.dwHostNameLength);
  const std::u16string extra(c.lpszExtraInfo, c.dwExtraInfoLength);
  const std::u16string object =
      c.dwUrlPathLength > 0 ? std::u16string(c.lpszUrlPath, c.dwUrlPathLength) + extra : u"/" + extra;

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // Checked only between reads; a single wait is bounded by the timeouts clamped below.
  auto out_of_time = [&] { return total_ms_ > 0 && Clock::now() - start >= std::chrono::milliseconds(total_ms_); };
  // No one wait may outlast the whole; 0 (no limit) is held within it too.
  auto within_total = [&](long ms) { return to_int(total_ms_ > 0 && (ms <= 0 || ms > total_ms_) ? total_ms_ : ms); };

  Handles h;
  // Default and direct both open the session without a proxy; only the named setting passes
  // proxy_server_.
  const bool named = proxy_setting_ == kProxySettingProxy;
  h.session = WinHttpOpen(kUserAgent, named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                          named ? proxy_server_.c_str() : nullptr,
                          named && !proxy_bypass_.empty() ? proxy_bypass_.c_str() : nullptr, 0);
  if (!h.session) return false;
  if (!WinHttpSetTimeouts(h.session, within_total(timeouts_[0]), within_total(timeouts_[1]), within_total(timeouts_[2]),
                          within_total(timeouts_[3])))
    return false;
  h.connect = WinHttpConnect(h.session, host.c_str(), c.nPort, 0);
  if (!h.connect) return false;
  h.request = WinHttpOpenRequest(h.connect, method_.c_str(), object.c_str(), nullptr, nullptr, nullptr,
                                 c.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
  if (!h.request) return false;
  // Options are set only when they differ from the defaults the request already has.
  if (ssl_ignore_flags_ != 0) {
    const DWORD flags = static_cast<DWORD>(ssl_ignore_flags_);
    if (!WinHttpSetOption(h.request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) return false;
  }
  if (!redirects_) {
    const DWORD feature = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(h.request, WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof feature)) return false;
  }
  for (const auto& header : headers_) {
    const std::u16string line = header.name + u": " + header.value;
    if (!WinHttpAddRequestHeaders(h.request, line.c_str(), static_cast<DWORD>(line.size()), WINHTTP_ADDREQ_FLAG_ADD))
      return false;
  }
  // The body size is given as both the optional and the total length; an empty body passes a null
  // pointer.
  if (!WinHttpSendRequest(h.request, nullptr, 0, body.empty() ? nullptr : body.data(), static_cast<DWORD>(body.size()),
                          static_cast<DWORD>(body.size()), 0))
    return false;
  if (!WinHttpReceiveResponse(h.request, nullptr)) return false;

  Response response;
  // Each round checks the deadline, asks how much is ready and stops when nothing is; any failure
  // fails the whole send and keeps no partial body.
  for (;;) {
    if (out_of_time()) return false;
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(h.request, &available)) return false;
    if (available == 0) break;
    const std::size_t old = response.body.size();
    // Written as a subtraction so the sum cannot overflow; with a ceiling of 100, 90 bytes held
    // and 20 available, the send fails.
    if (max_body_ > 0 && available > max_body_ - old) return false;
    response.body.resize(old + available);
    DWORD got = 0;
    if (!WinHttpReadData(h.request, response.body.data() + old, available, &got)) return false;
    // Shrinks to what was actually read when that is less than was available.
    response.body.resize(old + got);
  }
  std::u16string raw;
  if (!query_text(h.request, WINHTTP_QUERY_RAW_HEADERS_CRLF, &raw)) return false;
  // The first line is the status line; dropping it leaves only the header lines, or nothing when
  // no CRLF is found.
  const auto line_end = raw.find(u"\r\n");
  response.headers = line_end == std::u16string::npos ? std::u16string() : raw.substr(line_end + 2);
  DWORD code = 0;
  DWORD size = sizeof code;
  if (!WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &code, &size,
                           nullptr))
    return false;
  response.status = static_cast<long>(code);
  // The status text is optional: when it cannot be read, it stays empty and the send still
  // succeeds.
  query_text(h.request, WINHTTP_QUERY_STATUS_TEXT, &response.status_text);

  // The response and sent_ change only here, at the very end, so a failed send leaves neither set.
  response_ = std::move(response);
  sent_ = true;
  return true;
}

// Returns a copy of the body, or nullopt until a send has succeeded after the latest open.
std::optional<Bytes> WinHttpRequest::response_body() const {
  if (!state_->response_) return std::nullopt;
  return state_->response_->body;
}

std::optional<std::u16string> WinHttpRequest::get_all_response_headers() const {
  if (!state_->response_) return std::nullopt;
  return state_->response_->headers;
}

std::optional<long> WinHttpRequest::status() const {
  if (!state_->response_) return std::nullopt;
  return state_->response_->status;
}

std::optional<std::u16string> WinHttpRequest::status_text() const {
  if (!state_->response_) return std::nullopt;
  return state_->response_->status_text;
}

}  // namespace ck::platform
