// The named-proxy list and bypass list of WinHttpOpen, as pure functions.
//
// A proxy list holds entries separated by ";" or blanks, each
// "[scheme=][http://]host[:port][/]"; the port defaults to 80. "http=..."
// serves plain HTTP only, "https=..." HTTPS only, an entry without "scheme="
// both (HTTPS through a CONNECT tunnel); entries for other schemes are
// skipped. A list with a bad entry, or with no entry left, is refused.
//
// A bypass list holds host names separated by ";" or blanks: a name matches
// itself (ignoring ASCII case), "*" at its start matches any prefix, and
// "<local>" matches every name without a dot.
//
// Everything in platform/ runs on the GUI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ck::platform {

struct ProxyEntry {
  int scheme = 0;  // INTERNET_SCHEME_HTTP or _HTTPS; 0: every scheme
  std::string host_port;
  bool operator==(const ProxyEntry&) const = default;
};

struct ProxySettings {
  std::vector<ProxyEntry> proxies;  // empty: direct connections
  std::vector<std::string> bypass;
};

// The entries of a proxy list (UTF-8), or nothing when it is refused.
std::optional<std::vector<ProxyEntry>> parse_proxy_list(std::string_view list);
std::vector<std::string> parse_bypass_list(std::string_view list);

// "host:port" of the proxy for a URL of this scheme ("http" or "https") and
// host, or "" for a direct connection.
std::string proxy_for(const ProxySettings& settings, std::string_view scheme, std::string_view host);

}  // namespace ck::platform
