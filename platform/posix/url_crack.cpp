// WinHttpCrackUrl's parts for the Linux WinHttp layer, as a pure function
// (url_crack.h).
#include "platform/posix/url_crack.h"

#include "platform/ascii.h"
#include "platform/utf16.h"

namespace ck::platform {
namespace {

// Characters no host name holds; ":" only inside an IPv6 address.
bool bad_host_char(char16_t c) {
  // Code units up to 0x20 cover blanks and control characters. "%" is refused too, so an escaped
  // host or a zone suffix inside brackets fails.
  return c <= 0x20 || c == 0x7F ||
         (c < 0x80 && std::string_view("\"<>\\^`{|}%").find(static_cast<char>(c)) != std::string_view::npos);
}

// A result with only `error` set; every part stays at offset 0 with length 0.
CrackedUrl refused(DWORD error) {
  CrackedUrl r;
  r.error = error;
  return r;
}

}  // namespace

CrackedUrl crack_url(std::u16string_view u) {
  constexpr auto npos = std::u16string_view::npos;
  const auto colon = u.find(u':');
  // A colon at position 0 means an empty scheme name.
  if (colon == npos || colon == 0) return refused(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  CrackedUrl r;
  const std::string scheme_name = utf16_to_utf8(u.substr(0, colon));
  if (equals_ignoring_ascii_case(scheme_name, "http"))
    r.scheme = INTERNET_SCHEME_HTTP;
  else if (equals_ignoring_ascii_case(scheme_name, "https"))
    r.scheme = INTERNET_SCHEME_HTTPS;
  else
    return refused(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  // substr returns fewer than two units at the end of the string, so "http:" alone fails here.
  if (u.substr(colon + 1, 2) != u"//") return refused(ERROR_WINHTTP_INVALID_URL);
  r.scheme_name = {0, colon};

  const std::size_t authority_at = colon + 3;
  std::size_t authority_end = u.find_first_of(u"/?#", authority_at);
  if (authority_end == npos) authority_end = u.size();
  const std::u16string_view authority = u.substr(authority_at, authority_end - authority_at);

  r.user = r.password = {authority_at, 0};
  std::size_t host_at = authority_at;
  if (const auto at = authority.rfind(u'@'); at != npos) {
    const std::u16string_view info = authority.substr(0, at);
    const auto sep = info.find(u':');
    r.user = {authority_at, sep == npos ? info.size() : sep};
    if (sep != npos) r.password = {authority_at + sep + 1, info.size() - sep - 1};
    host_at = authority_at + at + 1;
  }
  const std::u16string_view host_port = u.substr(host_at, authority_end - host_at);
  const bool bracketed = !host_port.empty() && host_port.front() == u'[';
  r.host = {host_at, host_port.size()};
  std::u16string_view port_text;
  if (bracketed) {
    const auto close = host_port.find(u']');
    if (close == npos) return refused(ERROR_WINHTTP_INVALID_URL);
    // The part excludes both brackets. "[::1]" gives close 4 and a host length of 3, while "[]"
    // gives length 0 and is refused below.
    r.host = {host_at + 1, close - 1};
    if (close + 1 < host_port.size()) {
      if (host_port[close + 1] != u':') return refused(ERROR_WINHTTP_INVALID_URL);
      port_text = host_port.substr(close + 2);
    }
  } else if (const auto sep = host_port.find(u':'); sep != npos) {
    r.host = {host_at, sep};
    port_text = host_port.substr(sep + 1);
  }
  if (r.host.length == 0) return refused(ERROR_WINHTTP_INVALID_URL);
  for (std::size_t i = r.host.at; i < r.host.at + r.host.length; ++i)
    if (bad_host_char(u[i]) && !(u[i] == u':' && bracketed)) return refused(ERROR_WINHTTP_INVALID_URL);

  r.port = r.scheme == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  if (!port_text.empty()) {
    // Five digits at most keep value below 100000, so it cannot overflow before the range check.
    // "h:" leaves port_text empty and keeps the default port.
    if (port_text.size() > 5) return refused(ERROR_WINHTTP_INVALID_URL);
    unsigned value = 0;
    for (char16_t ch : port_text) {
      if (ch < u'0' || ch > u'9') return refused(ERROR_WINHTTP_INVALID_URL);
      value = value * 10 + (ch - u'0');
    }
    if (value == 0 || value > 65535) return refused(ERROR_WINHTTP_INVALID_URL);
    r.port = static_cast<INTERNET_PORT>(value);
  }

  // The path is empty when the authority runs to the end of the URL. The extra part starts at
  // whichever of "?" or "#" comes first, so "/p#a?b" gives "#a?b".
  std::size_t extra_at = u.find_first_of(u"?#", authority_end);
  if (extra_at == npos) extra_at = u.size();
  r.path = {authority_end, extra_at - authority_end};
  r.extra = {extra_at, u.size() - extra_at};
  return r;
}

bool is_host_char(char16_t c) { return !bad_host_char(c); }

}  // namespace ck::platform
