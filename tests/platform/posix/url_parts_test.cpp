// The pure parts of the WinHttp layer: URL cracking, request-target escaping
// and the proxy lists. No sockets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/proxy_list.h"
#include "platform/posix/url_crack.h"
#include "platform/posix/url_escape.h"
#include "platform/utf16.h"
#include "platform/winhttp.h"
#include "tests/support/support.h"

namespace ck::platform {
namespace {

std::string part(std::u16string_view url, UrlPart p) { return utf16_to_utf8(url.substr(p.at, p.length)); }

// One URL with the parts it should crack into. User and password default to empty, so only rows
// with credentials spell them out.
struct CrackCase {
  std::u16string url;
  int scheme;
  std::string host;
  int port;
  std::string path;
  std::string extra;
  std::string user = "";
  std::string password = "";
};

// Rows show the rules. A missing or empty port takes the scheme's default (80 or 443). The scheme
// is matched without case. Extra runs from the first "?" or "#", so "#f?x" stays whole. The last
// "@" ends the user info, so "a@b@h" gives user "a@b". Brackets around an IPv6 host are not part
// of the host. Non-ASCII text keeps its UTF-16 offsets and is compared as UTF-8.
TEST(CrackUrl, TakesTheParts) {
  const CrackCase cases[] = {
      {u"http://example.com/p/q?a=1#f", INTERNET_SCHEME_HTTP, "example.com", 80, "/p/q", "?a=1#f"},
      {u"https://h:8443", INTERNET_SCHEME_HTTPS, "h", 8443, "", ""},
      {u"HTTPS://user:pw@h/x", INTERNET_SCHEME_HTTPS, "h", 443, "/x", "", "user", "pw"},
      {u"http://only@h/", INTERNET_SCHEME_HTTP, "h", 80, "/", "", "only", ""},
      {u"http://a@b@h/", INTERNET_SCHEME_HTTP, "h", 80, "/", "", "a@b", ""},
      {u"http://h?a=1", INTERNET_SCHEME_HTTP, "h", 80, "", "?a=1"},
      {u"http://h#frag", INTERNET_SCHEME_HTTP, "h", 80, "", "#frag"},
      {u"http://h/p#f?x", INTERNET_SCHEME_HTTP, "h", 80, "/p", "#f?x"},
      {u"http://[::1]:81/", INTERNET_SCHEME_HTTP, "::1", 81, "/", ""},
      {u"https://[::1]/", INTERNET_SCHEME_HTTPS, "::1", 443, "/", ""},
      {u"http://h:/x", INTERNET_SCHEME_HTTP, "h", 80, "/x", ""},
      {u"http://h:65535", INTERNET_SCHEME_HTTP, "h", 65535, "", ""},
      {u"http://\u4E2D.cn/\u6587", INTERNET_SCHEME_HTTP, "\xE4\xB8\xAD.cn", 80, "/\xE6\x96\x87", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(utf16_to_utf8(k.url));
    const CrackedUrl c = crack_url(k.url);
    // ASSERT leaves the whole test at the first URL that fails to crack, because its offsets would
    // be meaningless.
    ASSERT_EQ(c.error, 0u);
    EXPECT_EQ(c.scheme, k.scheme);
    EXPECT_EQ(part(k.url, c.host), k.host);
    EXPECT_EQ(c.port, k.port);
    EXPECT_EQ(part(k.url, c.path), k.path);
    EXPECT_EQ(part(k.url, c.extra), k.extra);
    EXPECT_EQ(part(k.url, c.user), k.user);
    EXPECT_EQ(part(k.url, c.password), k.password);
    // The scheme name begins every URL, so its offset is 0 in each row.
    EXPECT_EQ(c.scheme_name.at, 0u);
  }
}

// An unknown, empty or missing scheme gives UNRECOGNIZED_SCHEME. Anything malformed after a known
// scheme gives INVALID_URL: one slash, an empty host (also after "@"), a port of 0, a port above
// 65535 or a non-numeric port, a blank, "%", "|" or a control byte in the host, and a bad bracket.
TEST(CrackUrl, RefusesWhatItCannotParse) {
  struct Bad {
    std::u16string url;
    DWORD error;
  };
  const Bad cases[] = {
      {u"ftp://h/", ERROR_WINHTTP_UNRECOGNIZED_SCHEME}, {u"h/path", ERROR_WINHTTP_UNRECOGNIZED_SCHEME},
      {u"", ERROR_WINHTTP_UNRECOGNIZED_SCHEME},         {u"://h/", ERROR_WINHTTP_UNRECOGNIZED_SCHEME},
      {u"http:/h", ERROR_WINHTTP_INVALID_URL},          {u"http://", ERROR_WINHTTP_INVALID_URL},
      {u"http://:80/", ERROR_WINHTTP_INVALID_URL},      {u"http://h:0/", ERROR_WINHTTP_INVALID_URL},
      {u"http://h:65536/", ERROR_WINHTTP_INVALID_URL},  {u"http://h:123456/", ERROR_WINHTTP_INVALID_URL},
      {u"http://h:8x/", ERROR_WINHTTP_INVALID_URL},     {u"http://a b/", ERROR_WINHTTP_INVALID_URL},
      {u"http://a%41/", ERROR_WINHTTP_INVALID_URL},     {u"http://h|x/", ERROR_WINHTTP_INVALID_URL},
      {u"http://[::1/", ERROR_WINHTTP_INVALID_URL},     {u"http://[::1]x/", ERROR_WINHTTP_INVALID_URL},
      {u"http://u@/", ERROR_WINHTTP_INVALID_URL},       {u"http://h\x01/", ERROR_WINHTTP_INVALID_URL},
  };
  for (const auto& k : cases) {
    // Traced as hex because rows such as the one with \x01 would print unreadably.
    SCOPED_TRACE(ck::testing::hex16(k.url));
    EXPECT_EQ(crack_url(k.url).error, k.error);
  }
}

// Unsafe bytes (controls, DEL, non-ASCII, blanks and the listed punctuation) become uppercase %XX,
// while "?&=#" stay. A "%" that begins two hex digits is kept as written, so "%7e" stays
// lowercase. Any other "%" becomes "%25": "/%zz%4" gives "/%25zz%254".
TEST(EscapeUrlBytes, EscapesWhatIsUnsafeAndKeepsEscapes) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"/plain/path?a=1&b=2#f", "/plain/path?a=1&b=2#f"},
      {"/a b", "/a%20b"},
      {"/\xE4\xB8\xAD", "/%E4%B8%AD"},
      {std::string("/\x01\x7F\t", 4), "/%01%7F%09"},
      {"/\"<>\\^`{|}", "/%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"/%41%7e", "/%41%7e"},
      {"/%zz%4", "/%25zz%254"},
      {"/100%", "/100%25"},
      {"", ""},
  };
  for (const auto& k : cases) EXPECT_EQ(escape_url_bytes(k.in), k.out) << ck::testing::hex(k.in);
}

TEST(ProxyList, ReadsEntriesForTheirSchemes) {
  struct Case {
    std::string list;
    std::optional<std::vector<ProxyEntry>> entries;
  };
  const Case cases[] = {
      {"127.0.0.1:8888", std::vector<ProxyEntry>{{0, "127.0.0.1:8888"}}},
      {"http=p:1;https=q:2", std::vector<ProxyEntry>{{INTERNET_SCHEME_HTTP, "p:1"}, {INTERNET_SCHEME_HTTPS, "q:2"}}},
      {" HTTP=http://p:3/ ; ; ftp=f:21 ", std::vector<ProxyEntry>{{INTERNET_SCHEME_HTTP, "p:3"}}},
      {"p", std::vector<ProxyEntry>{{0, "p:80"}}},
      {"", std::nullopt},
      {"ftp=f:21", std::nullopt},
      {"p:0", std::nullopt},
      {"p:65536", std::nullopt},
      {"p:", std::nullopt},
      {":8080", std::nullopt},
      {"p:1;q:x", std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.list);
    EXPECT_EQ(parse_proxy_list(k.list), k.entries);
  }
}

// An entry for the request's scheme wins over the scheme-0 entry. The bypass list splits on ";" or
// blanks, and its names match without case. "*" is a wildcard, and "<local>" matches any host
// without a dot. An empty result means go direct.
TEST(ProxyList, PicksTheProxyForASchemeUnlessTheHostIsBypassed) {
  const ProxySettings s{.proxies = {{INTERNET_SCHEME_HTTPS, "secure:1"}, {0, "any:2"}},
                        .bypass = parse_bypass_list("*.inside.example; <local>\tDIRECT.example")};
  EXPECT_EQ(proxy_for(s, "https", "a.example"), "secure:1");
  EXPECT_EQ(proxy_for(s, "http", "a.example"), "any:2");
  EXPECT_EQ(proxy_for(s, "http", "x.INSIDE.example"), "");
  EXPECT_EQ(proxy_for(s, "http", "intranet"), "") << "<local>: a name without a dot";
  EXPECT_EQ(proxy_for(s, "http", "direct.example"), "");
  // With only an HTTP entry and no scheme-0 entry, an https request has no proxy.
  EXPECT_EQ(proxy_for({.proxies = {{INTERNET_SCHEME_HTTP, "p:1"}}, .bypass = {}}, "https", "h"), "")
      << "http= serves HTTP only";
  EXPECT_EQ(proxy_for({}, "http", "h"), "");
}

}  // namespace
}  // namespace ck::platform
