// Taking an absolute URL apart the way WinHttpCrackUrl does, as a pure
// function: the WinHttp layer's WinHttpCrackUrl hands these parts out.
//
// Known schemes are http and https (any letter case), followed by "//". The
// authority is "[user[:password]@]host[:port]"; a host may be an IPv6
// address in brackets (the part is the address without them). A port that
// is absent or empty is the scheme's default; 0, above 65535 or not digits
// is refused. The path runs up to the first "?" or "#", and the extra
// information is the rest, "?" or "#" included.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/winhttp.h"

namespace ck::platform {

// Where a part lies in the URL, in UTF-16 units.
struct UrlPart {
  std::size_t at = 0;
  std::size_t length = 0;
  bool operator==(const UrlPart&) const = default;
};

struct CrackedUrl {
  DWORD error = 0;  // 0, or why the URL was refused (a WinHttp error code)
  int scheme = 0;   // INTERNET_SCHEME_HTTP or INTERNET_SCHEME_HTTPS
  INTERNET_PORT port = 0;
  UrlPart scheme_name, user, password, host, path, extra;
};

CrackedUrl crack_url(std::u16string_view url);

// Whether a host name may hold `c`: no blank, control character or any of
// " < > \ ^ ` { | } %. The URL's own delimiters are the caller's to check.
bool is_host_char(char16_t c);

}  // namespace ck::platform
