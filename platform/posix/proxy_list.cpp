// WinHttpOpen's proxy and bypass lists for the Linux WinHttp layer and its
// request object, as pure functions (proxy_list.h).
#include "platform/posix/proxy_list.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/winhttp.h"

namespace ck::platform {
namespace {

// Semicolons, spaces and tabs all separate items, and a run of them counts as one.
bool is_separator(char c) { return c == ';' || c == ' ' || c == '\t'; }

// Splits a list into its non-empty items, in order, so " ; ;" gives an empty vector.
std::vector<std::string_view> items(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < list.size()) {
    while (i < list.size() && is_separator(list[i])) ++i;
    std::size_t j = i;
    while (j < list.size() && !is_separator(list[j])) ++j;
    if (j > i) out.push_back(list.substr(i, j - i));
    i = j;
  }
  return out;
}

// Takes one to five ASCII digits with a value in 1..65535. The five-digit cap keeps std::stoi from
// overflowing, and "0" or "65536" is refused.
bool valid_port(std::string_view port) {
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int value = std::stoi(std::string(port));
  return value >= 1 && value <= 65535;
}

// The first matching entry wins. "*.lan" leaves the suffix ".lan", so "a.lan" matches and "lan"
// does not. An entry of "*" alone leaves an empty suffix and matches every host.
bool bypassed(const std::vector<std::string>& bypass, std::string_view host) {
  for (const auto& entry : bypass) {
    if (entry == "<local>") {
      if (host.find('.') == std::string_view::npos) return true;
    } else if (!entry.empty() && entry.front() == '*') {
      const std::string_view suffix = std::string_view(entry).substr(1);
      if (host.size() >= suffix.size() && equals_ignoring_ascii_case(host.substr(host.size() - suffix.size()), suffix))
        return true;
    } else if (equals_ignoring_ascii_case(entry, host)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::vector<ProxyEntry>> parse_proxy_list(std::string_view list) {
  std::vector<ProxyEntry> entries;
  for (std::string_view item : items(list)) {
    ProxyEntry entry;
    bool other_scheme = false;
    // An entry for another scheme is still checked here, so a bad port in it refuses the whole
    // list. It is only dropped after the host and port checks.
    if (const auto eq = item.find('='); eq != std::string_view::npos) {
      const std::string_view scheme = item.substr(0, eq);
      if (equals_ignoring_ascii_case(scheme, "http"))
        entry.scheme = INTERNET_SCHEME_HTTP;
      else if (equals_ignoring_ascii_case(scheme, "https"))
        entry.scheme = INTERNET_SCHEME_HTTPS;
      else
        other_scheme = true;
      item.remove_prefix(eq + 1);
    }
    if (starts_with_ignoring_ascii_case(item, "http://")) item.remove_prefix(7);
    if (!item.empty() && item.back() == '/') item.remove_suffix(1);
    std::string_view host = item;
    std::string_view port = "80";
    // The last colon splits off the port unless a "]" follows it. So "[::1]" keeps its colons in
    // the host, while "[::1]:8080" gets port 8080, and the brackets stay in the host.
    if (const auto colon = item.rfind(':');
        colon != std::string_view::npos && item.find(']', colon) == std::string_view::npos) {
      host = item.substr(0, colon);
      port = item.substr(colon + 1);
      if (!valid_port(port)) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    if (other_scheme) continue;
    // "https=proxy:8080" becomes an HTTPS entry "proxy:8080", and a bare "proxy" becomes an
    // every-scheme entry "proxy:80".
    entry.host_port = std::string(host) + ":" + std::string(port);
    entries.push_back(std::move(entry));
  }
  // An empty list, or one that held only other schemes, is refused as well.
  if (entries.empty()) return std::nullopt;
  return entries;
}

std::vector<std::string> parse_bypass_list(std::string_view list) {
  std::vector<std::string> out;
  for (std::string_view item : items(list)) out.emplace_back(item);
  return out;
}

std::string proxy_for(const ProxySettings& settings, std::string_view scheme, std::string_view host) {
  if (settings.proxies.empty() || bypassed(settings.bypass, host)) return {};
  // Any scheme but "https" looks for an HTTP entry. An entry for that scheme beats an every-scheme
  // one, and each is searched in list order.
  const int wanted = scheme == "https" ? INTERNET_SCHEME_HTTPS : INTERNET_SCHEME_HTTP;
  for (const auto& p : settings.proxies)
    if (p.scheme == wanted) return p.host_port;
  for (const auto& p : settings.proxies)
    if (p.scheme == 0) return p.host_port;
  return {};
}

}  // namespace ck::platform
