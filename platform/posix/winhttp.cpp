// The WinHttp API on Linux: a layer of our own over libcurl, one easy
// handle driven through the multi interface per request (curl_transfer.h).
// Everything runs on the GUI thread; nothing here is locked.
//
// Where the documentation leaves the choice to the implementation, this
// layer does as follows (where Windows answers otherwise:
// docs/windows-platform.md):
// - A failing call changes nothing.
// - One session, connection and request handle per exchange; nothing is
//   shared between requests: no connection reuse, no cookie store, no cache.
// - The object name's blanks, control characters, non-ASCII characters (as
//   UTF-8) and the characters " < > \ ^ ` { | } are percent-escaped before
//   sending; a "%" that starts a "%XX" escape stays, a lone one becomes "%25".
//   A fragment ("#...") is never sent.
// - Header text travels in the ANSI code page (GBK), so a caller's GBK bytes
//   reach the wire unchanged; response headers come back the same way.
//   A "Proxy-Authorization" line goes to the proxy only (also on CONNECT).
// - Redirects (301, 302, 303, 307, 308 with a Location) are followed, at most
//   10, never from HTTPS to HTTP; 301/302 turn a POST into a GET, 303 turns
//   every method but HEAD into a GET. Server credentials travel only to the
//   origin they were set for, Cookie lines added to the request only to its
//   host (so winhttp_keep_cookies_to_host has nothing left to do).
// - Timeouts: resolve and connect (TLS handshake and proxy tunnel included)
//   bound those phases; send and receive are idle times, the longest wait for
//   the next byte to go out or to come in. 0 and -1 mean no limit.
// - A transfer that breaks off in the body delivers every byte that arrived;
//   WinHttpQueryDataAvailable then still reports one byte pending, and the
//   following WinHttpReadData fails with the reason.
// - Only what the exchanges pass is taken: WinHttpCrackUrl knows http and
//   https and wants `flags` 0; WinHttpOpenRequest takes HTTP/1.1, no referrer,
//   no accept types; anything else fails with ERROR_INVALID_PARAMETER.
#include "platform/winhttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/posix/curl_transfer.h"
#include "platform/posix/proxy_list.h"
#include "platform/posix/url_crack.h"
#include "platform/posix/url_escape.h"
#include "platform/posix/winhttp_handles.h"
#include "platform/seams/winhttp_seam.h"
#include "platform/utf16.h"

namespace ck::platform {

using detail::ConnectHandle;
using detail::HandleKind;
using detail::HeaderLine;
using detail::RequestHandle;
using detail::RequestState;

namespace {

thread_local DWORD t_last_error = 0;

bool fail(DWORD error) {
  t_last_error = error;
  return false;
}

HINTERNET fail_handle(DWORD error) {
  t_last_error = error;
  return nullptr;
}

bool injected(WinHttpCall call) { return winhttp_should_fail(call); }

std::u16string_view wide_view(const char16_t* s, DWORD length = static_cast<DWORD>(-1)) {
  return utf16_view(s, length);
}

// Header lines "Name: value" separated by CR LF; empty lines skipped. A CR
// or LF of its own, or another control character but the tab, is no part of
// a line: libcurl would put it on the wire, where it could end the line.
bool parse_header_block(std::string_view block, std::vector<HeaderLine>* out) {
  while (!block.empty()) {
    auto end = block.find("\r\n");
    std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
    if (line.empty()) continue;
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; }))
      return false;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = trim_blanks(line.substr(0, colon));
    if (!is_http_token(name)) return false;
    out->push_back({std::string(name), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  return true;
}

// The live handle of that kind, or null with the reason set.
template <class T = WinHttpHandle>
T* find(HINTERNET handle, std::optional<HandleKind> kind) {
  WinHttpHandle* h = detail::live_handle(handle);
  if (!h) {
    t_last_error = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (kind && h->kind != *kind) {
    t_last_error = ERROR_WINHTTP_INCORRECT_HANDLE_TYPE;
    return nullptr;
  }
  return static_cast<T*>(h);
}

// Hands one part out as the caller asked: not at all, as a pointer into the
// URL, or copied into the caller's buffer. `check` only tests the buffer.
bool put_part(char16_t** pointer, DWORD* length, const char16_t* url, UrlPart part, bool check) {
  if (*length == 0) return true;
  if (*pointer == nullptr) {
    if (!check) {
      *pointer = const_cast<char16_t*>(url + part.at);
      *length = static_cast<DWORD>(part.length);
    }
    return true;
  }
  if (*length <= part.length) {
    if (!check) *length = static_cast<DWORD>(part.length + 1);
    return false;
  }
  if (!check) {
    std::copy(url + part.at, url + part.at + part.length, *pointer);
    (*pointer)[part.length] = 0;
    *length = static_cast<DWORD>(part.length);
  }
  return true;
}

}  // namespace

// --- the API -----------------------------------------------------------------------

bool WinHttpCheckPlatform() {
  if (injected(WinHttpCall::CheckPlatform)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  bool http = false, https = false;
  for (auto p = info->protocols; p && *p; ++p) {
    http = http || std::strcmp(*p, "http") == 0;
    https = https || std::strcmp(*p, "https") == 0;
  }
  return http && https ? true : fail(ERROR_WINHTTP_INTERNAL_ERROR);
}

bool WinHttpCrackUrl(const char16_t* url, DWORD url_length, DWORD flags, URL_COMPONENTS* c) {
  if (injected(WinHttpCall::CrackUrl)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  if (!url || !c || c->dwStructSize != sizeof(URL_COMPONENTS) || flags != 0) return fail(ERROR_INVALID_PARAMETER);
  const std::u16string_view u = url_length == 0 ? wide_view(url) : std::u16string_view(url, url_length);
  const CrackedUrl parts = crack_url(u);
  if (parts.error != 0) return fail(parts.error);

  // All parts are checked first, so a buffer too small changes nothing.
  URL_COMPONENTS probe = *c;
  bool ok = true;
  ok = put_part(&probe.lpszScheme, &probe.dwSchemeLength, url, parts.scheme_name, true) && ok;
  ok = put_part(&probe.lpszHostName, &probe.dwHostNameLength, url, parts.host, true) && ok;
  ok = put_part(&probe.lpszUserName, &probe.dwUserNameLength, url, parts.user, true) && ok;
  ok = put_part(&probe.lpszPassword, &probe.dwPasswordLength, url, parts.password, true) && ok;
  ok = put_part(&probe.lpszUrlPath, &probe.dwUrlPathLength, url, parts.path, true) && ok;
  ok = put_part(&probe.lpszExtraInfo, &probe.dwExtraInfoLength, url, parts.extra, true) && ok;
  if (!ok) return fail(ERROR_INSUFFICIENT_BUFFER);
  put_part(&c->lpszScheme, &c->dwSchemeLength, url, parts.scheme_name, false);
  put_part(&c->lpszHostName, &c->dwHostNameLength, url, parts.host, false);
  put_part(&c->lpszUserName, &c->dwUserNameLength, url, parts.user, false);
  put_part(&c->lpszPassword, &c->dwPasswordLength, url, parts.password, false);
  put_part(&c->lpszUrlPath, &c->dwUrlPathLength, url, parts.path, false);
  put_part(&c->lpszExtraInfo, &c->dwExtraInfoLength, url, parts.extra, false);
  c->nScheme = parts.scheme;
  c->nPort = parts.port;
  return true;
}

HINTERNET WinHttpOpen(const char16_t* user_agent, DWORD access_type, const char16_t* proxy_name,
                      const char16_t* proxy_bypass, DWORD flags) {
  if (injected(WinHttpCall::Open)) return fail_handle(ERROR_WINHTTP_INTERNAL_ERROR);
  if (flags != 0) return fail_handle(ERROR_INVALID_PARAMETER);
  auto session = std::make_unique<WinHttpHandle>(HandleKind::session);
  if (user_agent) session->config.user_agent = wide_to_ansi(wide_view(user_agent));
  switch (access_type) {
    case WINHTTP_ACCESS_TYPE_DEFAULT_PROXY:  // no system-wide proxy setting exists here
    case WINHTTP_ACCESS_TYPE_NO_PROXY: break;
    case WINHTTP_ACCESS_TYPE_NAMED_PROXY: {
      auto proxies = parse_proxy_list(utf16_to_utf8(wide_view(proxy_name)));
      if (!proxies) return fail_handle(ERROR_INVALID_PARAMETER);
      session->config.proxy.proxies = std::move(*proxies);
      session->config.proxy.bypass = parse_bypass_list(utf16_to_utf8(wide_view(proxy_bypass)));
      break;
    }
    default: return fail_handle(ERROR_INVALID_PARAMETER);
  }
  return detail::hand_out(std::move(session));
}

bool WinHttpSetTimeouts(HINTERNET handle, int resolve_ms, int connect_ms, int send_ms, int receive_ms) {
  if (injected(WinHttpCall::SetTimeouts)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  WinHttpHandle* h = find(handle, std::nullopt);
  if (!h) return false;
  if (resolve_ms < -1 || connect_ms < -1 || send_ms < -1 || receive_ms < -1) return fail(ERROR_INVALID_PARAMETER);
  if (h->kind == HandleKind::request && static_cast<RequestHandle*>(h)->state != RequestState::open)
    return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  const int values[4] = {resolve_ms, connect_ms, send_ms, receive_ms};
  for (int i = 0; i < 4; ++i) h->config.timeouts[i] = values[i] < 0 ? 0 : values[i];
  return true;
}

HINTERNET WinHttpConnect(HINTERNET session, const char16_t* server_name, INTERNET_PORT port, DWORD reserved) {
  if (injected(WinHttpCall::Connect)) return fail_handle(ERROR_WINHTTP_INTERNAL_ERROR);
  WinHttpHandle* s = find(session, HandleKind::session);
  if (!s) return nullptr;
  std::u16string_view name = wide_view(server_name);
  if (name.empty() || reserved != 0) return fail_handle(ERROR_INVALID_PARAMETER);
  for (char16_t ch : name)
    if (!is_host_char(ch) || ch == u'/' || ch == u'?' || ch == u'#' || ch == u'@')
      return fail_handle(ERROR_WINHTTP_INVALID_URL);
  auto connect = std::make_unique<ConnectHandle>();
  connect->config = s->config;
  connect->host = utf16_to_utf8(name);
  connect->port = port;
  return detail::hand_out(std::move(connect));
}

HINTERNET WinHttpOpenRequest(HINTERNET connect, const char16_t* verb, const char16_t* object_name,
                             const char16_t* version, const char16_t* referrer, const char16_t* const* accept_types,
                             DWORD flags) {
  if (injected(WinHttpCall::OpenRequest)) return fail_handle(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* c = find<ConnectHandle>(connect, HandleKind::connect);
  if (!c) return nullptr;
  // Only what the exchanges pass: HTTP/1.1, no referrer, no accept types,
  // WinHttp's own escaping of the object name.
  if (flags & ~WINHTTP_FLAG_SECURE) return fail_handle(ERROR_INVALID_PARAMETER);
  const std::u16string_view v = wide_view(version);
  if (!v.empty() && v != u"HTTP/1.1") return fail_handle(ERROR_INVALID_PARAMETER);
  if ((referrer && *referrer) || (accept_types && *accept_types)) return fail_handle(ERROR_INVALID_PARAMETER);

  auto r = std::make_unique<RequestHandle>();
  r->config = c->config;
  r->host = c->host;
  r->secure = (flags & WINHTTP_FLAG_SECURE) != 0;
  r->port = c->port != INTERNET_DEFAULT_PORT ? c->port
                                             : (r->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  r->verb = verb ? utf16_to_utf8(wide_view(verb)) : "GET";
  if (!is_http_token(r->verb)) return fail_handle(ERROR_INVALID_PARAMETER);
  std::string object = utf16_to_utf8(wide_view(object_name));
  if (object.empty() || object.front() != '/') object.insert(object.begin(), '/');
  r->target = escape_url_bytes(object);
  return detail::hand_out(std::move(r));
}

bool WinHttpSetCredentials(HINTERNET request, DWORD auth_targets, DWORD auth_scheme, const char16_t* user_name,
                           const char16_t* password, void* auth_params) {
  if (injected(WinHttpCall::SetCredentials)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* r = find<RequestHandle>(request, HandleKind::request);
  if (!r) return false;
  if (r->state != RequestState::open) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!user_name || auth_params != nullptr || auth_scheme != WINHTTP_AUTH_SCHEME_BASIC ||
      (auth_targets != WINHTTP_AUTH_TARGET_SERVER && auth_targets != WINHTTP_AUTH_TARGET_PROXY))
    return fail(ERROR_INVALID_PARAMETER);
  Text user = wide_to_ansi(wide_view(user_name));
  Text pass = wide_to_ansi(wide_view(password));
  if (auth_targets == WINHTTP_AUTH_TARGET_SERVER) {
    r->server_auth = true;
    r->server_user = std::move(user);
    r->server_password = std::move(pass);
  } else {
    r->proxy_auth = true;
    r->proxy_user = std::move(user);
    r->proxy_password = std::move(pass);
  }
  return true;
}

bool WinHttpSetOption(HINTERNET handle, DWORD option, const void* buffer, DWORD buffer_length) {
  if (injected(WinHttpCall::SetOption)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  WinHttpHandle* h = find(handle, std::nullopt);
  if (!h) return false;
  if (option != WINHTTP_OPTION_SECURITY_FLAGS && option != WINHTTP_OPTION_DISABLE_FEATURE)
    return fail(ERROR_WINHTTP_INVALID_OPTION);
  if (h->kind != HandleKind::request) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
  auto* r = static_cast<RequestHandle*>(h);
  if (r->state != RequestState::open) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!buffer || buffer_length != sizeof(DWORD)) return fail(ERROR_INVALID_PARAMETER);
  DWORD value;
  std::memcpy(&value, buffer, sizeof value);
  if (option == WINHTTP_OPTION_SECURITY_FLAGS) {
    constexpr DWORD known = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE |
                            SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
    if (value & ~known) return fail(ERROR_INVALID_PARAMETER);
    r->security_flags = value;
  } else {
    constexpr DWORD known = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    if (value == 0 || (value & ~known)) return fail(ERROR_INVALID_PARAMETER);
    r->disabled_features |= value;
  }
  return true;
}

namespace {

// ADD appends every line; REPLACE drops the lines of that name first and
// adds the new one unless its value is empty.
bool add_headers(RequestHandle* r, std::u16string_view text, DWORD modifiers) {
  if (modifiers & ~(WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) return fail(ERROR_INVALID_PARAMETER);
  std::vector<HeaderLine> lines;
  if (!parse_header_block(wide_to_ansi(text), &lines)) return fail(ERROR_WINHTTP_INVALID_HEADER);
  auto& list = r->headers;
  for (auto& line : lines) {
    if (modifiers & WINHTTP_ADDREQ_FLAG_REPLACE) {
      std::erase_if(list, [&](const HeaderLine& h) { return equals_ignoring_ascii_case(h.name, line.name); });
      if (line.value.empty()) continue;
    }
    list.push_back(std::move(line));
  }
  return true;
}

}  // namespace

bool WinHttpAddRequestHeaders(HINTERNET request, const char16_t* headers, DWORD length, DWORD modifiers) {
  if (injected(WinHttpCall::AddRequestHeaders)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* r = find<RequestHandle>(request, HandleKind::request);
  if (!r) return false;
  if (r->state != RequestState::open) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!headers) return fail(ERROR_INVALID_PARAMETER);
  return add_headers(r, wide_view(headers, length), modifiers);
}

bool WinHttpSendRequest(HINTERNET request, const char16_t* headers, DWORD headers_length, const void* optional,
                        DWORD optional_length, DWORD total_length, std::uintptr_t) {
  if (injected(WinHttpCall::SendRequest)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* r = find<RequestHandle>(request, HandleKind::request);
  if (!r) return false;
  if (r->state != RequestState::open) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if ((optional_length > 0 && !optional) || total_length != optional_length) return fail(ERROR_INVALID_PARAMETER);
  if (headers) {
    if (!add_headers(r, wide_view(headers, headers_length == 0 ? static_cast<DWORD>(-1) : headers_length),
                     WINHTTP_ADDREQ_FLAG_ADD))
      return false;
  }

  detail::TransferSettings s;
  s.verb = r->verb;
  std::string host = r->host;
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  s.url = (r->secure ? "https://" : "http://") + host + ":" + std::to_string(r->port) + r->target;
  for (const auto& h : r->headers)
    (equals_ignoring_ascii_case(h.name, "Proxy-Authorization") ? s.proxy_headers : s.headers).push_back(h);
  if (r->config.user_agent && !r->config.user_agent->empty() &&
      std::none_of(s.headers.begin(), s.headers.end(),
                   [](const HeaderLine& h) { return equals_ignoring_ascii_case(h.name, "User-Agent"); }))
    s.headers.insert(s.headers.begin(), {"User-Agent", *r->config.user_agent});
  const auto* body = static_cast<const std::uint8_t*>(optional);
  s.body.assign(body, body + optional_length);
  s.send_body = optional_length > 0 || r->verb == "POST" || r->verb == "PUT";
  s.resolve_ms = r->config.timeouts[0];
  s.connect_ms = r->config.timeouts[1];
  s.send_ms = r->config.timeouts[2];
  s.receive_ms = r->config.timeouts[3];
  s.verify_peer = !(r->security_flags & SECURITY_FLAG_IGNORE_UNKNOWN_CA);
  s.verify_host = !(r->security_flags & SECURITY_FLAG_IGNORE_CERT_CN_INVALID);
  s.follow_redirects = !(r->disabled_features & WINHTTP_DISABLE_REDIRECTS);
  s.cookies = !(r->disabled_features & WINHTTP_DISABLE_COOKIES);
  s.server_auth = r->server_auth;
  s.server_user = r->server_user;
  s.server_password = r->server_password;
  s.proxy_auth = r->proxy_auth;
  s.proxy_user = r->proxy_user;
  s.proxy_password = r->proxy_password;
  s.proxy_for = [proxy = r->config.proxy](std::string_view scheme, std::string_view host_name) {
    return proxy_for(proxy, scheme, host_name);
  };

  r->transfer = std::make_unique<detail::CurlTransfer>(std::move(s));
  if (!r->transfer->send()) {
    r->state = RequestState::failed;
    return fail(r->transfer->error());
  }
  r->state = RequestState::sent;
  return true;
}

bool WinHttpReceiveResponse(HINTERNET request, void* reserved) {
  if (injected(WinHttpCall::ReceiveResponse)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* r = find<RequestHandle>(request, HandleKind::request);
  if (!r) return false;
  if (reserved != nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (r->state != RequestState::sent) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!r->transfer->receive()) {
    r->state = RequestState::failed;
    return fail(r->transfer->error());
  }
  r->state = RequestState::received;
  return true;
}

bool WinHttpQueryDataAvailable(HINTERNET request, DWORD* bytes_available) {
  if (injected(WinHttpCall::QueryDataAvailable)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* r = find<RequestHandle>(request, HandleKind::request);
  if (!r) return false;
  if (r->state != RequestState::received) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  std::size_t count = 0;
  if (!r->transfer->available(&count)) return fail(r->transfer->error());
  if (bytes_available) *bytes_available = static_cast<DWORD>(std::min<std::size_t>(count, 0xFFFFFFFFu));
  return true;
}

bool WinHttpReadData(HINTERNET request, void* buffer, DWORD bytes_to_read, DWORD* bytes_read) {
  if (injected(WinHttpCall::ReadData)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* r = find<RequestHandle>(request, HandleKind::request);
  if (!r) return false;
  if (r->state != RequestState::received) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!bytes_read || (bytes_to_read > 0 && !buffer)) return fail(ERROR_INVALID_PARAMETER);
  std::size_t got = 0;
  if (!r->transfer->read(buffer, bytes_to_read, &got)) return fail(r->transfer->error());
  *bytes_read = static_cast<DWORD>(got);
  return true;
}

bool WinHttpQueryHeaders(HINTERNET request, DWORD info_level, const char16_t* name, void* buffer, DWORD* buffer_length,
                         DWORD* index) {
  if (injected(WinHttpCall::QueryHeaders)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  auto* r = find<RequestHandle>(request, HandleKind::request);
  if (!r) return false;
  if (r->state != RequestState::received) return fail(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
  if (!buffer_length) return fail(ERROR_INVALID_PARAMETER);
  const bool as_number = (info_level & WINHTTP_QUERY_FLAG_NUMBER) != 0;
  const DWORD level = info_level & ~WINHTTP_QUERY_FLAG_NUMBER;
  const auto& lines = r->transfer->header_lines();
  const DWORD wanted_index = index ? *index : 0;

  std::string value;  // ANSI
  DWORD next_index = 0;
  switch (level) {
    case WINHTTP_QUERY_RAW_HEADERS_CRLF:
      for (const auto& line : lines) value += line + "\r\n";
      value += "\r\n";
      break;
    case WINHTTP_QUERY_STATUS_CODE: value = std::to_string(r->transfer->status_code()); break;
    case WINHTTP_QUERY_STATUS_TEXT: {
      std::string_view status = lines.empty() ? std::string_view() : std::string_view(lines.front());
      auto first = status.find(' ');
      auto second = first == std::string_view::npos ? first : status.find(' ', first + 1);
      value = second == std::string_view::npos ? std::string() : std::string(status.substr(second + 1));
      break;
    }
    case WINHTTP_QUERY_CUSTOM: {
      const std::string wanted = wide_to_ansi(wide_view(name));
      DWORD seen = 0;
      bool found = false;
      for (std::size_t i = 1; i < lines.size() && !found; ++i) {
        std::string_view line = lines[i];
        auto colon = line.find(':');
        if (colon == std::string_view::npos || !equals_ignoring_ascii_case(trim_blanks(line.substr(0, colon)), wanted))
          continue;
        if (seen++ == wanted_index) {
          value = std::string(trim_blanks(line.substr(colon + 1)));
          next_index = seen;
          found = true;
        }
      }
      if (!found) return fail(ERROR_WINHTTP_HEADER_NOT_FOUND);
      break;
    }
    default: return fail(ERROR_WINHTTP_INVALID_OPTION);
  }

  if (as_number) {
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      return fail(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
    if (!buffer || *buffer_length < sizeof(DWORD)) {
      *buffer_length = sizeof(DWORD);
      return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    const DWORD number = static_cast<DWORD>(std::stoul(value));
    std::memcpy(buffer, &number, sizeof number);
    *buffer_length = sizeof(DWORD);
  } else {
    const std::u16string wide = ansi_to_wide(value);
    const DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t));
    if (!buffer || *buffer_length < needed) {
      *buffer_length = needed;
      return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, wide.c_str(), needed);
    *buffer_length = needed - sizeof(char16_t);
  }
  if (index && level == WINHTTP_QUERY_CUSTOM) *index = next_index;
  return true;
}

bool winhttp_keep_cookies_to_host(HINTERNET request, const char16_t*) {
  if (injected(WinHttpCall::KeepCookiesToHost)) return fail(ERROR_WINHTTP_INTERNAL_ERROR);
  return find<RequestHandle>(request, HandleKind::request) != nullptr;  // the transfer does so always
}

bool WinHttpCloseHandle(HINTERNET handle) { return detail::close_handle(handle) ? true : fail(ERROR_INVALID_HANDLE); }

DWORD winhttp_last_error() { return t_last_error; }

int winhttp_open_handles() { return detail::live_handle_count(); }

}  // namespace ck::platform
