// The WinHttp exchange against real servers on 127.0.0.1.
#include "web/http_winhttp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/message_pump.h"
#include "platform/seams/winhttp_seam.h"
#include "platform/winhttp.h"
#include "tests/support/balance.h"
#include "tests/support/local_server.h"
#include "tests/support/support.h"

namespace ck {
namespace {

using ck::testing::gbk;
using ck::testing::hex;
using ck::testing::HttpServer;
using ck::testing::RawServer;
using ck::testing::RecordedRequest;
using ck::testing::Reply;
using ck::testing::TinyProxy;
using platform::WinHttpCall;

// The Connection header a caller's keep-alive line leaves on the wire: none
// here, WinHttp's own "Keep-Alive" (capital K, not the caller's) on Windows.
void expect_no_callers_keep_alive(const RecordedRequest& r) {
#ifdef _WIN32
  // On Windows at most one Connection line may arrive, and it must be WinHttp's own.
  EXPECT_LE(r.header_count("Connection"), 1);
  if (r.has_header("Connection")) {
    EXPECT_EQ(r.header("Connection"), "Keep-Alive");
  }
#else
  EXPECT_FALSE(r.has_header("Connection"));
#endif
}

// Adds nothing to ck::testing::BalancedTest, so every test here runs under that base fixture and
// nothing else.
class HttpWinhttpTest : public ck::testing::BalancedTest {
 protected:
};

TEST_F(HttpWinhttpTest, AGetWithACookieSendsTheDefaultBlockAndMergesTheAnswer) {
  // Two Set-Cookie lines: one adds s, the other replaces a.
  RawServer server(RawServer::reply(
      "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nSet-Cookie: s=9; path=/\r\nSet-Cookie: a=2\r\n\r\nhello"));
  Text cookie = "a=1; b=2";
  // location starts as "kept" to show it is written only when the answer has a Location line.
  Text response_cookies, response_headers, status, location = "kept";
  Bytes bytes;
  const Text page = http_request_winhttp({.url = server.url("/task?x=1"),
                                          .cookie = &cookie,
                                          .response_cookies = &response_cookies,
                                          .response_headers = &response_headers,
                                          .redirect_location = &location,
                                          .status_text = &status,
                                          .response_bytes = &bytes});
  EXPECT_EQ(page, "hello");
  // status_text holds the code and the reason phrase together.
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(hex(bytes), hex(bytes_of("hello")));
  // In this exchange the response header block begins with the status line.
  EXPECT_EQ(response_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  // Merging gives the answer's cookies first in their own order (s=9, then a=2 in place of a=1),
  // followed by the caller's remaining b=2.
  EXPECT_EQ(cookie, "s=9; a=2; b=2");
  EXPECT_EQ(response_cookies, cookie);
  EXPECT_EQ(location, "kept") << "no Location line, nothing written";

  ASSERT_EQ(server.raw_requests().size(), 1u);
  const std::string raw = server.raw_requests()[0];
  EXPECT_EQ(raw.rfind("GET /task?x=1 HTTP/1.1\r\n", 0), 0u) << raw;
  // With no caller lines, the defaults go in this order and the Cookie line comes last.
  EXPECT_EQ(
      testing::callers_headers(raw),
      (std::vector<std::string>{"User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
                                "Accept: text/html, application/xhtml+xml, */*", "Accept-Encoding: gbk, GB2312",
                                "Accept-Language: zh-cn", "Cache-Control: no-cache", "Cookie: a=1; b=2"}));
}

// One header case: a name for the trace, arguments copied before each run, and a check on what the
// server recorded.
struct HeaderCase {
  const char* name;
  HttpRequestWinhttp args;
  std::function<void(const RecordedRequest&)> check;
};

TEST_F(HttpWinhttpTest, DefaultLinesGiveWayToTheCallersAndTheCookieRules) {
  HttpServer server;
  const std::string url = server.url("/h");
  // The cases hold pointers to these two variables; the loop resets them before each run.
  Text cookie_a = "a=1";
  Text cookie_line = "Cookie: a=1";
  const HeaderCase cases[] = {
      {"POST gets a form Content-Type",
       {.url = url, .method = kMethodPost},
       [](const RecordedRequest& r) {
         EXPECT_EQ(r.method, "POST");
         EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
       }},
      {"a caller's content-type in any case wins",
       {.url = url, .method = kMethodPost, .request_headers = "content-type: text/plain"},
       [](const RecordedRequest& r) {
         EXPECT_EQ(r.header_count("Content-Type"), 1);
         EXPECT_EQ(r.header("Content-Type"), "text/plain");
       }},
      {"GET gets no Content-Type",
       {.url = url},
       [](const RecordedRequest& r) { EXPECT_FALSE(r.has_header("Content-Type")); }},
      {"method 9 is GET", {.url = url, .method = 9}, [](const RecordedRequest& r) { EXPECT_EQ(r.method, "GET"); }},
      {"method -1 is GET", {.url = url, .method = -1}, [](const RecordedRequest& r) { EXPECT_EQ(r.method, "GET"); }},
      {"method 5 is DELETE",
       {.url = url, .method = 5},
       [](const RecordedRequest& r) { EXPECT_EQ(r.method, "DELETE"); }},
      {"a caller's user-agent keeps out the default",
       {.url = url, .request_headers = "user-agent: X"},
       [](const RecordedRequest& r) {
         EXPECT_EQ(r.header_count("User-Agent"), 1);
         EXPECT_EQ(r.header("User-Agent"), "X");
       }},
      {"User-Agent:X without a blank does not",
       {.url = url, .request_headers = "User-Agent:X"},
       [](const RecordedRequest& r) { EXPECT_EQ(r.header_count("User-Agent"), 2); }},
      {"no defaults: only the Cookie line",
       {.url = url, .cookie = &cookie_a, .add_default_headers = false},
       [](const RecordedRequest& r) {
         EXPECT_EQ(r.header("Cookie"), "a=1");
         for (const char* name : {"User-Agent", "Accept", "Accept-Encoding", "Accept-Language", "Cache-Control"})
           EXPECT_FALSE(r.has_header(name)) << name;
       }},
      {"Connection: keep-alive is removed",
       {.url = url, .request_headers = "Connection: keep-alive"},
       [](const RecordedRequest& r) { expect_no_callers_keep_alive(r); }},
      {"Connection: close stays",
       {.url = url, .request_headers = "Connection: close"},
       [](const RecordedRequest& r) { EXPECT_EQ(r.header("Connection"), "close"); }},
      {"a cookie given as a Cookie line",
       {.url = url, .cookie = &cookie_line},
       [](const RecordedRequest& r) {
         EXPECT_EQ(r.header_count("Cookie"), 1);
         EXPECT_EQ(r.header("Cookie"), "a=1");
       }},
      {"a caller's Cookie line keeps the cookie argument out",
       {.url = url, .cookie = &cookie_a, .request_headers = "Cookie: b=2"},
       [](const RecordedRequest& r) {
         EXPECT_EQ(r.header_count("Cookie"), 1);
         EXPECT_EQ(r.header("Cookie"), "b=2");
       }},
  };
  // Runs each header case against the same server and checks the last request it recorded.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    cookie_a = "a=1";
    cookie_line = "Cookie: a=1";
    Text status;
    // A copy, so the status pointer and the merge flag can be set without touching the const
    // table.
    HttpRequestWinhttp args = k.args;
    args.status_text = &status;
    // Keeps the answers from writing into cookie_a or cookie_line, so each case starts from the
    // same cookie text.
    args.merge_response_cookies = false;
    http_request_winhttp(args);
    EXPECT_EQ(status, "200 OK");
    k.check(server.last_request());
  }
}

TEST_F(HttpWinhttpTest, BodiesAsTextOrBytesAndHead) {
  HttpServer server;
  // Unlike the COM exchange, the text body is sent as its own GBK bytes.
  http_request_winhttp({.url = server.url("/p"), .method = kMethodPost, .body_text = "a=1&b=" + gbk("签到")});
  EXPECT_EQ(hex(server.last_request().body), hex("a=1&b=" + gbk("签到"))) << "a text body goes as its GBK bytes";

  const Bytes bytes = {0x00, 0x01, 0x00, 0xFF};
  // Method code 3 goes out as PUT, and the byte body, zero bytes included, is sent instead of the
  // text.
  http_request_winhttp({.url = server.url("/p"), .method = 3, .body_text = "ignored", .body_bytes = bytes});
  EXPECT_EQ(server.last_request().method, "PUT");
  EXPECT_EQ(hex(server.last_request().body), "00 01 00 FF") << "body bytes win";

  Text status;
  // The non-empty buffer shows that a HEAD answer clears response_bytes.
  Bytes answer = {1};
  const Text page =
      http_request_winhttp({.url = server.url("/p"), .method = 2, .status_text = &status, .response_bytes = &answer});
  EXPECT_EQ(server.last_request().method, "HEAD");
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(page, "");
  EXPECT_TRUE(answer.empty());
}

TEST_F(HttpWinhttpTest, HttpsWithATrustedCertificateAndBasicAuthentication) {
  HttpServer server(HttpServer::Tls::on);
  Text status;
  const Text page = http_request_winhttp(
      {.url = server.url("/s"), .server_user = "user", .server_password = gbk("密码"), .status_text = &status});
  EXPECT_EQ(page, "ok");
  EXPECT_EQ(status, "200 OK");
  // Measured under Wine 8: the password travels as UTF-8 ("Basic dXNlcjrlr4bnoIE="); the documentation does
  // not say which bytes Windows sends, so the GBK expectation is checked off Wine only.
  if (!testing::under_wine()) {
    EXPECT_EQ(server.last_request().header("Authorization"), "Basic dXNlcjrD3MLr") << "user:密码 in GBK";
  }

  // A user without a password sends no Authorization line.
  http_request_winhttp({.url = server.url("/s"), .server_user = "user"});
  EXPECT_FALSE(server.last_request().has_header("Authorization")) << "a user without a password sets nothing";
}

// A certificate that does not check out ends the exchange at its send step,
// before anything reaches the server, and is named apart from other
// failures of that step. The caller may bring the ignore flags back.
TEST_F(HttpWinhttpTest, AnUntrustedCertificateFailsTheSendUnlessIgnored) {
  HttpServer untrusted(HttpServer::Tls::untrusted);
  // Every send-step failure in this test is reported with this text.
  const Text sent_nowhere = gbk("711 发送请求失败!");
  Text cookie = "secret=1";
  Text status, certificate_error;
  // The failure returns an empty page and writes the 711 text both to the status and to
  // certificate_error.
  EXPECT_EQ(http_request_winhttp({.url = untrusted.url("/s"),
                                  .cookie = &cookie,
                                  .status_text = &status,
                                  .certificate_error = &certificate_error}),
            "");
  EXPECT_EQ(untrusted.request_count(), 0u);
  EXPECT_EQ(hex(status), hex(sent_nowhere));
  EXPECT_EQ(hex(certificate_error), hex(sent_nowhere));

  certificate_error = "kept";
  // With ignore_certificate_errors the exchange succeeds, the cookie arrives, and
  // certificate_error keeps its sentinel.
  EXPECT_EQ(http_request_winhttp({.url = untrusted.url("/s"),
                                  .cookie = &cookie,
                                  .status_text = &status,
                                  .ignore_certificate_errors = true,
                                  .certificate_error = &certificate_error}),
            "ok");
  EXPECT_EQ(untrusted.last_request().header("Cookie"), "secret=1");
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(certificate_error, "kept");

  // A port nobody listens on fails the same step, for no certificate.
  http_request_winhttp({.url = "https://127.0.0.1:" + std::to_string(ck::testing::unused_port()) + "/",
                        .status_text = &status,
                        .certificate_error = &certificate_error});
  EXPECT_EQ(hex(status), hex(sent_nowhere));
  EXPECT_EQ(certificate_error, "kept");
}

TEST_F(HttpWinhttpTest, RedirectsAreFollowedUnlessTurnedOff) {
  HttpServer server;
  server.on("/r1", [](const RecordedRequest&) {
    return Reply{.status = 302, .headers = {{"Location", "/next"}}, .body = "moved"};
  });
  server.on("/next", [](const RecordedRequest&) { return Reply{.body = "end"}; });
  Text status, location = "kept";
  // A followed redirect ends on /next, and location is left alone because the final answer has no
  // Location line.
  EXPECT_EQ(http_request_winhttp({.url = server.url("/r1"), .redirect_location = &location, .status_text = &status}),
            "end");
  EXPECT_EQ(status, "200 OK");
  EXPECT_EQ(location, "kept");

  // With no_redirect, the 302's body, its "302 Found" status and its raw Location value "/next"
  // come back.
  EXPECT_EQ(
      http_request_winhttp(
          {.url = server.url("/r1"), .no_redirect = true, .redirect_location = &location, .status_text = &status}),
      "moved");
  EXPECT_EQ(location, "/next");
  EXPECT_EQ(status, "302 Found");
}

// RFC 6265 allows one Cookie line: the caller's cookie and the one the
// redirect set travel on together.
TEST_F(HttpWinhttpTest, AFollowedRedirectThatSetsACookieSendsOneCookieLine) {
  HttpServer server;
  server.on("/r1", [](const RecordedRequest&) {
    return Reply{.status = 302, .headers = {{"Location", "/next"}, {"Set-Cookie", "s=1; Path=/"}}, .body = "moved"};
  });
  server.on("/next", [](const RecordedRequest&) { return Reply{.body = "end"}; });
  Text cookie = "a=1; b=2";
  EXPECT_EQ(http_request_winhttp({.url = server.url("/r1"), .cookie = &cookie}), "end");
  // requests().front() is the first request, sent before the redirect set any cookie.
  const RecordedRequest first = server.requests().front();
  EXPECT_EQ(first.header_count("Cookie"), 1);
  EXPECT_EQ(first.header("Cookie"), "a=1; b=2");
  const RecordedRequest next = server.last_request();
  EXPECT_EQ(next.target, "/next");
  EXPECT_EQ(next.header_count("Cookie"), 1);
  // Wine's WinHttp appends the redirect's cookie to the caller's line instead ("a=1; b=2; s=1").
  if (!testing::under_wine()) {
    EXPECT_EQ(next.header("Cookie"), "s=1; a=1; b=2") << "the redirect's cookie first, then the caller's";
  }
}

// The caller's cookie is meant for the first URL's host: a redirect to
// another host (localhost after 127.0.0.1) carries none of it, whether it
// came as the cookie argument or as a Cookie line of the caller's.
TEST_F(HttpWinhttpTest, AFollowedRedirectToAnotherHostCarriesNoCookie) {
  HttpServer other;
  other.on("/there", [](const RecordedRequest&) { return Reply{.body = "there"}; });
  HttpServer server;
  const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/there";
  server.on("/away", [&](const RecordedRequest&) {
    return Reply{.status = 302, .headers = {{"Location", elsewhere}}, .body = "moved"};
  });
  Text cookie = "a=1";
  // Two runs: one with the cookie argument, one with a caller's Cookie line; both are sent to the
  // first host only.
  EXPECT_EQ(http_request_winhttp({.url = server.url("/away"), .cookie = &cookie}), "there");
  EXPECT_EQ(http_request_winhttp({.url = server.url("/away"), .request_headers = "Cookie: b=2"}), "there");
  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Cookie"), "a=1");
  EXPECT_EQ(sent[1].header("Cookie"), "b=2");
  // Both followed requests reached the other host, and neither carried a Cookie line.
  const auto followed = other.requests();
  ASSERT_EQ(followed.size(), 2u);
  for (const auto& r : followed) EXPECT_FALSE(r.has_header("Cookie")) << r.header("Cookie");
}

TEST_F(HttpWinhttpTest, BlanksAndChineseInTheUrlArriveEscapedAsUtf8) {
  HttpServer server;
  // Blanks and Chinese characters are escaped as UTF-8, while the "%41" that is already escaped is
  // sent unchanged.
  http_request_winhttp({.url = server.url(gbk("/路 径/中文?q=签 到&x=%41"))});
  EXPECT_EQ(server.last_request().target, "/%E8%B7%AF%20%E5%BE%84/%E4%B8%AD%E6%96%87?q=%E7%AD%BE%20%E5%88%B0&x=%41");

  // An empty path goes out as "/".
  http_request_winhttp({.url = server.url("")});
  EXPECT_EQ(server.last_request().target, "/");
  // Measured under Wine 8: WinHttpCrackUrl("http://host?a=1") hands out an
  // empty path and empty extra information, so the query is lost before the
  // exchange sees it; and WinHttpOpenRequest sends a fragment escaped as
  // "%23f". Windows documents the query as extra information.
  if (testing::under_wine()) return;
  // A URL with a query but no path gets "/" put in front of the query.
  http_request_winhttp({.url = server.url("?a=1")});
  EXPECT_EQ(server.last_request().target, "/?a=1") << "the query of a URL without a path is kept";
  // The fragment "#f" is not sent.
  http_request_winhttp({.url = server.url("/p?a=1#f")});
  EXPECT_EQ(server.last_request().target, "/p?a=1") << "the fragment stays with the client";
}

TEST_F(HttpWinhttpTest, CookiesMergeOnlyWhenAskedAndNotEmpty) {
  HttpServer server;
  server.on("/c", [](const RecordedRequest&) {
    // "a=deleted" takes a out of the merged cookie.
    return Reply{.status = 200, .headers = {{"Set-Cookie", "b=3; path=/"}, {"Set-Cookie", "a=deleted"}}};
  });
  Text cookie = "a=1; b=2; c=4";
  Text response_cookies;
  // "a=1; b=2; c=4" merged with b=3 and a=deleted gives "b=3; c=4": a is gone, b is replaced and
  // moved to the front, and c is kept.
  http_request_winhttp({.url = server.url("/c"), .cookie = &cookie, .response_cookies = &response_cookies});
  EXPECT_EQ(cookie, "b=3; c=4");
  EXPECT_EQ(response_cookies, "b=3; c=4");

  cookie = "a=1";
  // With merging off, the cookie is untouched, while response_cookies still gets the answer's
  // values joined in order.
  http_request_winhttp({.url = server.url("/c"),
                        .cookie = &cookie,
                        .response_cookies = &response_cookies,
                        .merge_response_cookies = false});
  EXPECT_EQ(cookie, "a=1");
  EXPECT_EQ(response_cookies, "b=3; a=deleted");

  // An empty cookie is not merged into even with merging on, yet response_cookies is still
  // written.
  cookie = "";
  http_request_winhttp({.url = server.url("/c"), .cookie = &cookie, .response_cookies = &response_cookies});
  EXPECT_EQ(cookie, "");
  EXPECT_EQ(response_cookies, "b=3; a=deleted");
}

TEST_F(HttpWinhttpTest, AProxyCarriesHttpAndTunnelsHttps) {
  // A proxy without credentials, which carries plain requests and tunnels HTTPS ones.
  TinyProxy proxy;
  ASSERT_TRUE(proxy.running());
  HttpServer plain;
  HttpServer secure(HttpServer::Tls::on);
  EXPECT_EQ(http_request_winhttp({.url = secure.url("/b"), .proxy = proxy.address()}), "ok");
  // The HTTPS request reaches the proxy only as a CONNECT to the server's host and port.
  const std::string tunnel = "CONNECT " + secure.host() + ":" + std::to_string(secure.port()) + " HTTP/1.1";
  // A plain HTTP URL names its proxy as "http=host:port", an entry the
  // documented proxy list allows; Wine 8's WinHttpOpen takes "http=host" for
  // a host name and fails the send with 12007 (name not resolved).
  if (testing::under_wine()) {
    EXPECT_EQ(proxy.requests(), std::vector<std::string>{tunnel});
    return;
  }
  // The plain request goes to the proxy with the absolute URL in its request line.
  EXPECT_EQ(http_request_winhttp({.url = plain.url("/a"), .proxy = proxy.address()}), "ok");
  EXPECT_EQ(proxy.requests(), (std::vector<std::string>{tunnel, "GET " + plain.url("/a") + " HTTP/1.1"}));
  // The Via header shows the request reached the server by way of the proxy.
  EXPECT_TRUE(plain.last_request().has_header("Via"));
}

TEST_F(HttpWinhttpTest, ProxyCredentials) {
  TinyProxy proxy("pu", "pp");
  ASSERT_TRUE(proxy.running());
  HttpServer plain;
  HttpServer secure(HttpServer::Tls::on);
  Text status;
  // Without credentials the HTTPS tunnel is refused, and that ends the exchange at its send step
  // with 711.
  http_request_winhttp({.url = secure.url("/a"), .proxy = proxy.address(), .status_text = &status});
  EXPECT_EQ(hex(status), hex(gbk("711 发送请求失败!")));
  // Measured under Wine 8: the plain requests fail on their "http=" proxy
  // entry (see above), and the CONNECT is never repeated with the proxy
  // credentials (the send fails with 12157).
  if (testing::under_wine()) return;
  http_request_winhttp({.url = plain.url("/a"), .proxy = proxy.address(), .status_text = &status});
  // A plain request without credentials returns the proxy's 407 as its status instead of failing.
  EXPECT_EQ(status.substr(0, 4), "407 ");

  EXPECT_EQ(http_request_winhttp(
                {.url = plain.url("/a"), .proxy = proxy.address(), .proxy_user = "pu", .proxy_password = "pp"}),
            "ok");
  // With credentials the CONNECT gets through, and the server sees only the path as its target.
  EXPECT_EQ(http_request_winhttp(
                {.url = secure.url("/b"), .proxy = proxy.address(), .proxy_user = "pu", .proxy_password = "pp"}),
            "ok");
  EXPECT_EQ(secure.last_request().target, "/b");
}

TEST_F(HttpWinhttpTest, ARefusedPortReports711AndLeavesTheOutputs) {
  Text status, headers = "kept", cookies = "kept", location = "kept";
  Bytes bytes = {9};
  // Every output is given a sentinel so the test can show that a refused port writes only the
  // status.
  const Text page = http_request_winhttp({.url = "http://127.0.0.1:" + std::to_string(ck::testing::unused_port()) + "/",
                                          .response_cookies = &cookies,
                                          .response_headers = &headers,
                                          .redirect_location = &location,
                                          .status_text = &status,
                                          .response_bytes = &bytes});
  EXPECT_EQ(page, "");
  EXPECT_EQ(hex(status), hex(gbk("711 发送请求失败!")));
  EXPECT_EQ(headers, "kept");
  EXPECT_EQ(cookies, "kept");
  EXPECT_EQ(location, "kept");
  EXPECT_EQ(bytes, Bytes{9});
}

TEST_F(HttpWinhttpTest, AServerThatNeverAnswersReports712WithinTheTimeout) {
  // Measured under Wine 8: with every time-out of the session set to 1 s
  // (WinHttpSetTimeouts, which the documentation allows on the session
  // handle; even its default receive time-out is 30 s), the exchange with a
  // server that never answers had not returned after 120 s.
  if (testing::under_wine()) GTEST_SKIP() << "Wine's WinHttp does not end a silent exchange at the receive time-out";
  RawServer silent(RawServer::never_answer());
  Text status;
  const auto start = std::chrono::steady_clock::now();
  // timeout_seconds 1 must end the silent exchange with an empty page.
  EXPECT_EQ(http_request_winhttp({.url = silent.url("/"), .timeout_seconds = 1, .status_text = &status}), "");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A reply that never comes is reported with 712, while a refused connection gets 711.
  EXPECT_EQ(hex(status), hex(gbk("712 服务器未响应!")));
  EXPECT_GT(seconds, 0.9);
  EXPECT_LT(seconds, 2.5);
}

TEST_F(HttpWinhttpTest, ABodyCutMidwayGivesThePartRead) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
  // The head announces 1000 bytes, but only 300 follow.
  RawServer cut(RawServer::reply(head + std::string(300, 'x')));
  Text status;
  Bytes bytes;
  EXPECT_EQ(http_request_winhttp({.url = cut.url("/"), .status_text = &status, .response_bytes = &bytes}),
            std::string(300, 'x'));
  // The part read is returned, and the 200 read from the answer's headers takes the place of the
  // read error.
  EXPECT_EQ(status, "200 OK") << "the answer's status replaces the read error";
  EXPECT_EQ(bytes.size(), 300u);
  // Wine 8 reports the cut body as complete (no failing read), so the
  // read error cannot arise there.
  if (testing::under_wine()) return;

  // When the headers cannot be read after it, the read error is what remains.
  platform::ScopedWinHttpFailure no_headers(WinHttpCall::QueryHeaders);
  Text headers = "kept";
  // The page comes back empty and the headers keep their sentinel, even though 300 bytes were
  // read.
  EXPECT_EQ(http_request_winhttp({.url = cut.url("/"), .response_headers = &headers, .status_text = &status}), "");
  EXPECT_EQ(hex(status), hex(gbk("713 读取数据失败!")));
  EXPECT_EQ(headers, "kept");
}

// A control character in a header line would let a value (a cookie cut
// from an earlier answer) put a line of its own on the wire: the block is
// refused and nothing is sent.
TEST_F(HttpWinhttpTest, AControlCharacterInAHeaderLineIsRefusedAndNothingIsSent) {
  struct Case {
    const char* what;
    std::string cookie;
    std::string request_headers;
  };
  const Case cases[] = {
      {"CR LF and a header line in the cookie", "a=1\r\nX-Forged: 1", ""},
      {"a lone LF in the cookie", "a=1\nX-Forged: 1", ""},
      {"a lone CR in the cookie", "a=1\rX-Forged: 1", ""},
      {"a tab or a DEL in the cookie", "a=1\tb=2\x7F", ""},
      {"a lone LF in the caller's lines", "", "X-A: 1\nX-Forged: 1"},
      {"a control byte in the caller's lines", "a=1", "X-A: 1\x01"},
  };
  HttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text cookie = c.cookie;
    Text status;
    // Each case is refused before anything is sent: an empty page and the 710 text.
    EXPECT_EQ(
        http_request_winhttp(
            {.url = server.url("/x"), .cookie = &cookie, .request_headers = c.request_headers, .status_text = &status}),
        "");
    EXPECT_EQ(hex(status), hex(gbk("710 设置协议头失败!")));
    // The cookie variable is left exactly as given.
    EXPECT_EQ(cookie, c.cookie);
    // No WinHttp handle is still open after the refusal.
    EXPECT_EQ(platform::winhttp_open_handles(), 0);
  }
  // No case reached the server.
  EXPECT_EQ(server.request_count(), 0u);
}

// Past a ceiling the exchange ends with its read text (713), or its
// no-answer text (712) when the answer's headers are not in by then; no other
// output is written, and the memory stays near the ceiling.
TEST_F(HttpWinhttpTest, AnAnswerPastItsCeilingsEndsTheExchange) {
  using namespace std::chrono_literals;
  RawServer huge(RawServer::stream("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", std::uint64_t{2} << 30,
                                   64 * 1024, 0ms));
  RawServer drip(RawServer::stream("HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n", 60, 1, 1s));
  RawServer silent(RawServer::never_answer());
  HttpServer server;
  server.on("/k", [](const RecordedRequest&) { return Reply{.body = std::string(1000, 'k')}; });
  struct Case {
    const char* what;
    std::string url;
    std::size_t max_answer_bytes;
    int total_timeout_seconds;
    // Compared as GBK after gbk() converts it, like the other status texts.
    const char* expected;      // the status text, UTF-8
    double at_least, at_most;  // seconds
  };
  // A zero means that ceiling is not set. The byte ceiling counts the body: 999 fails against 1000
  // bytes, while 1000 passes.
  const Case cases[] = {
      {"2 GiB against 1 MiB", huge.url("/"), std::size_t{1} << 20, 0, "713 读取数据失败!", 0, 20},
      {"a byte a second against 2 s", drip.url("/"), 0, 2, "713 读取数据失败!", 1.9, 4.5},
      // The 30 s timeout of each wait is held within the 1 s of the whole.
      {"silence against 1 s", silent.url("/"), 0, 1, "712 服务器未响应!", 0.9, 2.5},
      {"one byte over", server.url("/k"), 999, 0, "713 读取数据失败!", 0, 5},
      {"exactly the ceiling", server.url("/k"), 1000, 60, "200 OK", 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The third character is '2' only in "712", so only the silent case is skipped.
    if (testing::under_wine() && c.expected[2] == '2')
      continue;  // Wine's WinHttp does not end a silent exchange at the receive time-out
    // Sentinels show that a failure past a ceiling writes the status and nothing else.
    Text status, headers = "kept";
    Bytes bytes = {9};
    const auto start = std::chrono::steady_clock::now();
    const Text page = http_request_winhttp({.url = c.url,
                                            .response_headers = &headers,
                                            .status_text = &status,
                                            .response_bytes = &bytes,
                                            .max_answer_bytes = c.max_answer_bytes,
                                            .total_timeout_seconds = c.total_timeout_seconds});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(hex(status), hex(gbk(c.expected)));
    EXPECT_GE(seconds, c.at_least);
    EXPECT_LE(seconds, c.at_most);
    // Only the exact-ceiling case succeeds, and it must return the whole body both as text and as
    // bytes.
    if (status == "200 OK") {
      EXPECT_EQ(page, std::string(1000, 'k'));
      EXPECT_EQ(bytes.size(), 1000u);
    } else {
      EXPECT_EQ(page, "");
      EXPECT_EQ(headers, "kept");
      EXPECT_EQ(bytes, Bytes{9});
    }
  }
  const std::size_t peak = testing::peak_resident_bytes();
  EXPECT_GT(peak, 0u);
  // The peak stays under 200 MiB, so the 2 GiB answer was dropped rather than held.
  EXPECT_LT(peak, std::size_t{200} << 20) << "peak resident bytes " << peak;
}

TEST_F(HttpWinhttpTest, UrlsThatCannotBeParsedReport701) {
  // An empty text, a text that is no URL, an ftp scheme, a missing host, and a port above 65535.
  for (const char* url : {"", "not a url", "ftp://127.0.0.1/", "http://", "http://127.0.0.1:99999/"}) {
    SCOPED_TRACE(url);
    Text status;
    EXPECT_EQ(http_request_winhttp({.url = url, .status_text = &status}), "");
    EXPECT_EQ(hex(status), hex(gbk("701 解析URL地址失败!")));
  }
}

TEST_F(HttpWinhttpTest, BodiesOfZeroBytesAnd64MiB) {
  HttpServer server;
  std::string big(64 * 1024 * 1024, 'x');
  // A single 'y' at an inner offset makes a misplaced or dropped piece of the 64 MiB body show in
  // the comparison.
  big[12345] = 'y';
  server.on("/big", [&](const RecordedRequest&) { return Reply{.body = big}; });
  server.on("/empty", [](const RecordedRequest&) { return Reply{}; });

  Text status;
  // The non-empty buffer shows that an empty body clears response_bytes.
  Bytes bytes = {1, 2};
  EXPECT_EQ(http_request_winhttp({.url = server.url("/empty"), .status_text = &status, .response_bytes = &bytes}), "");
  EXPECT_EQ(status, "200 OK");
  EXPECT_TRUE(bytes.empty());

  const Text page = http_request_winhttp({.url = server.url("/big"), .status_text = &status, .response_bytes = &bytes});
  EXPECT_EQ(status, "200 OK");
  ASSERT_EQ(bytes.size(), big.size());
  // The whole 64 MiB arrives both as text and as bytes.
  EXPECT_TRUE(page == big);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), big.begin()));
}

// One injected failure: the WinHttp step to fail, how many calls of it succeed first, the
// arguments, and the text expected.
struct InjectedCase {
  WinHttpCall call;
  int successes;
  HttpRequestWinhttp args;
  const char* expected;  // UTF-8 of the text the user sees
  bool pumps;            // whether messages are processed before the handles close
};

TEST_F(HttpWinhttpTest, EveryFailingStepWritesItsText) {
  HttpServer server;
  const std::string url = server.url("/x");
  Text cookie = "a=1";
  // The table follows the exchange's steps in order. SetCredentials with one success fails on the
  // proxy credentials after the server ones, and both give 707.
  const InjectedCase cases[] = {
      {WinHttpCall::CheckPlatform, 0, {.url = url}, "700 当前系统不支持WinHttp服务!", true},
      {WinHttpCall::CrackUrl, 0, {.url = url}, "701 解析URL地址失败!", true},
      {WinHttpCall::Open, 0, {.url = url}, "702 创建WinHttp会话失败!", true},
      {WinHttpCall::SetTimeouts, 0, {.url = url}, "705 设置超时时间失败!", true},
      {WinHttpCall::Connect, 0, {.url = url}, "703 创建WinHttp连接失败!", true},
      {WinHttpCall::OpenRequest, 0, {.url = url}, "704 创建WinHttp请求失败!", true},
      {WinHttpCall::SetCredentials,
       0,
       {.url = url, .server_user = "u", .server_password = "p"},
       "707 设置代理凭证失败!",
       false},
      {WinHttpCall::SetCredentials,
       1,
       {.url = url, .server_user = "u", .server_password = "p", .proxy_user = "v", .proxy_password = "q"},
       "707 设置代理凭证失败!",
       false},
      {WinHttpCall::SetOption, 0, {.url = url}, "忽略错误/证书错误  失败！", false},
      {WinHttpCall::SetOption, 1, {.url = url}, "708 禁止自动设置Cookies失败!", false},
      {WinHttpCall::SetOption, 2, {.url = url, .no_redirect = true}, "709 重定向设置失败!", false},
      {WinHttpCall::SetOption, 1, {.url = url, .cookie = &cookie, .no_redirect = true}, "709 重定向设置失败!", false},
      {WinHttpCall::AddRequestHeaders, 0, {.url = url}, "710 设置协议头失败!", true},
      // The redirect guard of the cookie cannot be set: no request goes out.
      {WinHttpCall::KeepCookiesToHost, 0, {.url = url, .cookie = &cookie}, "709 重定向设置失败!", false},
      {WinHttpCall::SendRequest, 0, {.url = url}, "711 发送请求失败!", true},
      {WinHttpCall::ReceiveResponse, 0, {.url = url}, "712 服务器未响应!", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.expected) + " after " + std::to_string(k.successes) + " successes");
    // For its scope, the chosen call fails after k.successes successful calls.
    platform::ScopedWinHttpFailure failing(k.call, k.successes);
    Text status = "before";
    HttpRequestWinhttp args = k.args;
    args.status_text = &status;
    // Counts pending-message calls before the exchange, so the difference shows whether this
    // failure pumped messages.
    const auto pumped = platform::pending_message_calls();
    EXPECT_EQ(http_request_winhttp(args), "");
    EXPECT_EQ(hex(status), hex(gbk(k.expected)));
    EXPECT_EQ(platform::pending_message_calls() - pumped, k.pumps ? 1u : 0u);
    // Every failing step closes every handle it opened.
    EXPECT_EQ(platform::winhttp_open_handles(), 0);
  }

  // A header block WinHttp refuses, without the injected failure.
  Text status;
  // With normalize_headers false the colonless line is passed on as it is, and WinHttp refuses it
  // with the 710 text.
  EXPECT_EQ(http_request_winhttp(
                {.url = url, .request_headers = "no colon here", .status_text = &status, .normalize_headers = false}),
            "");
  EXPECT_EQ(hex(status), hex(gbk("710 设置协议头失败!")));

  // Headers that cannot be read: no result, and no text written.
  platform::ScopedWinHttpFailure no_headers(WinHttpCall::QueryHeaders, 1);
  status = "before";
  EXPECT_EQ(http_request_winhttp({.url = url, .status_text = &status}), "");
  // This failure returns no result and leaves the status text unwritten.
  EXPECT_EQ(status, "before");
}

TEST_F(HttpWinhttpTest, NamedHeaderValue) {
  // A Connection-X line comes before two real Connection lines.
  const std::string block = "Accept: a\r\nConnection-X: y\r\nConnection: keep-alive\r\nConnection: close";
  EXPECT_EQ(named_header_value(block, "Connection"), "") << "the first line beginning with the name is taken";
  EXPECT_EQ(named_header_value("Connection: keep-alive\r\nX: 1", "Connection"), "keep-alive");
  // A lowercase name does not match.
  EXPECT_EQ(named_header_value("connection: keep-alive", "Connection"), "") << "names compare case-sensitively";
  EXPECT_EQ(named_header_value("Accept: a", "Cookie"), "");
}

}  // namespace
}  // namespace ck
