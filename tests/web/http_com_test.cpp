// The COM exchange against real servers on 127.0.0.1.
#include "web/http_com.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/seams/com_seam.h"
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
using platform::WinHttpRequest;

// Copies each byte into a char so that answer bodies can be compared with string literals.
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The User-Agent the exchange adds when defaults are on and the caller gives none; a test below
// expects the server to receive exactly this text.
constexpr const char* kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Adds nothing to ck::testing::BalancedTest, so every test here runs under that base fixture and
// nothing else.
class HttpComTest : public ck::testing::BalancedTest {
 protected:
};

TEST_F(HttpComTest, ThePostOfTheSessionRefreshSendsItsHeadersInOrder) {
  // RawServer::reply answers with these bytes as given. Content-Length 4 covers "{ok}", and the
  // Set-Cookie line is what the cookie merge below works on.
  RawServer server(RawServer::reply("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nSet-Cookie: s=2; path=/\r\n\r\n{ok}"));
  const std::string url = server.url("/user/auth_refresh?vstk=1");
  Text cookie = "a=1; s=1";
  Text headers = "User-Agent: Agent/1.0";
  Text response_headers, response_cookies;
  int status = -1;
  // A POST with a cookie, caller headers and every output pointer set. No body is given, so the
  // request goes out with Content-Length 0.
  const Bytes body = http_request_com({.url = url,
                                       .method = kMethodPost,
                                       .cookie = &cookie,
                                       .response_cookies = &response_cookies,
                                       .request_headers = &headers,
                                       .response_headers = &response_headers,
                                       .status_code = &status});
  EXPECT_EQ(text(body), "{ok}");
  EXPECT_EQ(status, 200);
  // In the COM exchange the response header block starts at the first header line. The WinHttp
  // exchange's block, by contrast, begins with "HTTP/1.1 200 OK".
  EXPECT_EQ(response_headers.find("HTTP/"), std::string::npos) << "the object's block has no status line";
  EXPECT_NE(response_headers.find("Set-Cookie: s=2; path=/\r\n"), std::string::npos);
  // Merging "a=1; s=1" with the answer's "s=2" replaces s and puts the answer's cookie first, then
  // the caller's remaining a=1.
  EXPECT_EQ(cookie, "s=2; a=1");
  // The response cookies output receives the same merged text that was written back into the
  // cookie variable.
  EXPECT_EQ(response_cookies, cookie);
  // The caller's headers variable is rewritten with the defaults appended in order: Accept, a
  // Referer equal to the URL itself, Accept-Language, and, for a POST, the form Content-Type. The
  // lines are joined by CR LF with none at the end.
  EXPECT_EQ(headers, "User-Agent: Agent/1.0\r\nAccept: */*\r\nReferer: " + url +
                         "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");

  ASSERT_EQ(server.raw_requests().size(), 1u);
  const std::string raw = server.raw_requests()[0];
  // rfind with position 0 succeeds only when the raw request starts with this request line.
  EXPECT_EQ(raw.rfind("POST /user/auth_refresh?vstk=1 HTTP/1.1\r\n", 0), 0u) << raw;
  // callers_headers lists the header lines in wire order. The Cookie line goes first, then the
  // rewritten block, and Content-Length 0 comes last.
  EXPECT_EQ(testing::callers_headers(raw),
            (std::vector<std::string>{"Cookie: a=1; s=1", "User-Agent: Agent/1.0", "Accept: */*", "Referer: " + url,
                                      "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
                                      "Content-Length: 0"}));
}

TEST_F(HttpComTest, DefaultsAndTheLinesPassedOn) {
  HttpServer server;
  const std::string url = server.url("/d");

  Text empty;
  // An empty but supplied headers text still gets the whole default block.
  http_request_com({.url = url, .request_headers = &empty});
  RecordedRequest got = server.last_request();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.header("Accept"), "*/*");
  EXPECT_EQ(got.header("Referer"), url);
  EXPECT_EQ(got.header("Accept-Language"), "zh-cn");
  EXPECT_EQ(got.header("User-Agent"), kDefaultAgent);
  // The form Content-Type is added only for a POST.
  EXPECT_FALSE(got.has_header("Content-Type")) << "a GET gets no default Content-Type";
  EXPECT_FALSE(got.has_header("Cookie")) << "an omitted cookie sets no Cookie header";

  // Lowercase names, a Connection line, a line without a colon and a lowercase user-agent. Each
  // one tests a different rule of the header step.
  Text headers = "x-requested-with: 1\r\naccept: text/x\r\nConnection: keep-alive\r\nno colon\r\nuser-agent: X";
  // Method code 9 is not one the exchange knows, and it goes out as GET.
  http_request_com({.url = url, .method = 9, .request_headers = &headers});
  got = server.last_request();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.header("X-Requested-With"), "1");
  // The caller's accept line, renamed to Accept, takes the place of the default, so only one
  // Accept reaches the server.
  EXPECT_EQ(got.header_count("Accept"), 1);
  EXPECT_EQ(got.header("Accept"), "text/x");
  EXPECT_EQ(got.header("User-Agent"), "X");
#ifdef _WIN32
  EXPECT_EQ(got.header_count("Connection"), 1);
  EXPECT_EQ(got.header("Connection"), "Keep-Alive") << "the object's own line, not the caller's keep-alive";
#else
  EXPECT_FALSE(got.has_header("Connection"));
#endif
  // The caller's variable receives the normalised block, which has dropped the line that has no
  // colon.
  EXPECT_EQ(headers.find("no colon"), std::string::npos) << "normalising drops lines without a colon";

  headers = "Connection: close";
  // Method -2 is also GET. With add_default_headers false no Referer is added, and the User-Agent
  // is the one the object sends itself.
  http_request_com({.url = url, .method = -2, .request_headers = &headers, .add_default_headers = false});
  got = server.last_request();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.header("Connection"), "close");
  EXPECT_FALSE(got.has_header("Referer"));
  EXPECT_EQ(got.header("User-Agent"), "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)")
      << "without defaults the object's own agent goes";
}

TEST_F(HttpComTest, AnEscapedUrlAndAHead) {
  HttpServer server;
  int status = 0;
  // server.url takes a GBK path with blanks. The target arrives with every Chinese character as
  // percent-escaped UTF-8 bytes and every blank as %20.
  EXPECT_EQ(text(http_request_com({.url = server.url(gbk("/路 径?q=签 到")), .status_code = &status})), "ok");
  EXPECT_EQ(server.last_request().target, "/%E8%B7%AF%20%E5%BE%84?q=%E7%AD%BE%20%E5%88%B0");

  // Method code 2 is HEAD: the body is empty, yet the status is still written.
  EXPECT_TRUE(http_request_com({.url = server.url("/h"), .method = 2, .status_code = &status}).empty());
  EXPECT_EQ(server.last_request().method, "HEAD");
  EXPECT_EQ(status, 200);
}

TEST_F(HttpComTest, TheCookieMattersWhenSuppliedEvenEmpty) {
  HttpServer server;
  server.on("/c", [](const RecordedRequest&) { return Reply{.status = 200, .headers = {{"Set-Cookie", "s=1"}}}; });
  const std::string url = server.url("/c");
  Text response_cookies;

  // Without a cookie pointer, the Set-Cookie of the answer still fills response_cookies.
  http_request_com({.url = url, .response_cookies = &response_cookies});
  EXPECT_EQ(response_cookies, "s=1");

  Text cookie;
  // An empty but supplied cookie is sent as no Cookie line, yet it receives the answer's cookie
  // afterwards.
  http_request_com({.url = url, .cookie = &cookie, .response_cookies = &response_cookies});
  // Wine 8's object sends a header set with an empty value as an empty line ("Cookie: ").
  if (!testing::under_wine()) {
    EXPECT_FALSE(server.last_request().has_header("Cookie")) << "an empty Cookie header is not sent";
  }
  EXPECT_EQ(cookie, "s=1") << "a supplied empty cookie is merged into";

  // A cookie given as a whole "Cookie:" line; only the value reaches the server.
  cookie = "Cookie: a=1";
  http_request_com({.url = url, .cookie = &cookie, .merge_response_cookies = false});
  EXPECT_EQ(server.last_request().header("Cookie"), "a=1");
  // merge_response_cookies is false, so the variable keeps exactly what is left once the "Cookie:"
  // marker is taken out, leading blank included.
  EXPECT_EQ(cookie, " a=1") << "only the marker is taken out of the caller's variable";
  http_request_com({.url = url, .cookie = &cookie});
  // With merging on, s=1 goes in front of a=1, and the leading blank is gone from the merged text.
  EXPECT_EQ(cookie, "s=1; a=1");
}

TEST_F(HttpComTest, BodiesTimeoutsRedirectsAndHttps) {
  // Every request in this test goes over TLS to a local server.
  HttpServer server(HttpServer::Tls::on);
  server.on("/r", [](const RecordedRequest&) {
    return Reply{.status = 302, .headers = {{"Location", "/t"}}, .body = "moved"};
  });
  server.on("/t", [](const RecordedRequest&) { return Reply{.body = "target"}; });
  int status = 0;
  // Redirects are followed by default: the 302 from /r leads to /t, whose body and 200 come back.
  EXPECT_EQ(text(http_request_com({.url = server.url("/r"), .status_code = &status})), "target");
  EXPECT_EQ(status, 200);
  // no_redirect stops at the 302, so the redirect's own body and status are returned.
  EXPECT_EQ(text(http_request_com({.url = server.url("/r"), .status_code = &status, .no_redirect = true})), "moved");
  EXPECT_EQ(status, 302);

  const Bytes bytes = {0x00, 0xFF};
  // When both body forms are given, body_bytes is what is sent; the text is dropped.
  http_request_com({.url = server.url("/b"), .method = kMethodPost, .body_text = "ignored", .body_bytes = bytes});
  EXPECT_EQ(hex(server.last_request().body), "00 FF");
  // The GBK text body is converted, so the server sees the UTF-8 bytes of the character.
  http_request_com({.url = server.url("/b"), .method = kMethodPost, .body_text = "a=" + gbk("签")});
  EXPECT_EQ(hex(server.last_request().body), hex("a=\xE7\xAD\xBE")) << "a text body travels as UTF-8";

  status = 7;
  // Nothing listens on unused_port, so the body is empty. The status, set to 7 beforehand, must be
  // overwritten with 0.
  EXPECT_TRUE(http_request_com({.url = "http://127.0.0.1:" + std::to_string(ck::testing::unused_port()) + "/",
                                .status_code = &status})
                  .empty());
  EXPECT_EQ(status, 0);

  // Measured under Wine 8: the object's Send to a server that never answers
  // had not returned after 120 s with every time-out set to 1 s.
  if (testing::under_wine()) return;
  // never_answer accepts the connection and never replies.
  RawServer silent(RawServer::never_answer());
  // "before" shows that a failed exchange empties response_headers rather than leaving them alone.
  Text response_headers = "before";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(
      http_request_com(
          {.url = silent.url("/"), .response_headers = &response_headers, .status_code = &status, .timeout_seconds = 1})
          .empty());
  // With timeout_seconds 1 the call must come back within 2.5 s.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.5);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(response_headers, "");
}

// A certificate that does not check out fails Send before anything reaches
// the server; the exchange names it apart from other failures of Send.
TEST_F(HttpComTest, AnUntrustedCertificateFailsTheSendUnlessIgnored) {
  // Serves TLS with a certificate the client does not trust.
  HttpServer untrusted(HttpServer::Tls::untrusted);
  Text cookie = "secret=1";
  Text certificate_error;
  int status = -1;
  // A POST with a secret cookie; the empty body and the zero request count show that none of it
  // left the client.
  EXPECT_TRUE(http_request_com({.url = untrusted.url("/s"),
                                .method = kMethodPost,
                                .cookie = &cookie,
                                .status_code = &status,
                                .certificate_error = &certificate_error})
                  .empty());
  EXPECT_EQ(untrusted.request_count(), 0u);
  EXPECT_EQ(status, 0);
  // certificate_error receives the same 711 text that marks a failed Send.
  EXPECT_EQ(hex(certificate_error), hex(gbk("711 发送请求失败!")));

  // The "kept" sentinel shows which later calls leave certificate_error alone.
  certificate_error = "kept";
  // A refused HTTPS connection also fails Send, but it does not write certificate_error.
  http_request_com({.url = "https://127.0.0.1:" + std::to_string(ck::testing::unused_port()) + "/",
                    .certificate_error = &certificate_error});
  EXPECT_EQ(certificate_error, "kept") << "a refused connection is no certificate's failure";

  // Measured under Wine 8: the object answers E_NOTIMPL to Option 4, so
  // nothing brings the ignore flags back there.
  if (testing::under_wine()) return;
  // With ignore_certificate_errors the request reaches the server, cookie included, and
  // certificate_error stays as it was.
  EXPECT_EQ(text(http_request_com({.url = untrusted.url("/s"),
                                   .cookie = &cookie,
                                   .status_code = &status,
                                   .ignore_certificate_errors = true,
                                   .certificate_error = &certificate_error})),
            "ok");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(untrusted.last_request().header("Cookie"), "secret=1");
  EXPECT_EQ(certificate_error, "kept");
}

TEST_F(HttpComTest, ProxyWithBasicCredentials) {
  // Measured under Wine 8: SetProxy(2, "127.0.0.1:port") answers S_OK, before
  // Open or after it, yet Send goes straight to the server.
  if (testing::under_wine()) GTEST_SKIP() << "Wine's request object does not use the proxy that SetProxy names";
  // This proxy asks for user pu and password pp, and answers 407 without them.
  TinyProxy proxy("pu", "pp");
  ASSERT_TRUE(proxy.running());
  HttpServer plain;
  HttpServer secure(HttpServer::Tls::on);
  int status = 0;

  // With no user given no credentials are sent, so the proxy's 407 becomes the status.
  http_request_com({.url = plain.url("/a"), .status_code = &status, .proxy = proxy.address()});
  EXPECT_EQ(status, 407) << "no user, no Proxy-Authorization";
  // proxy_auth_mode 0 sends no credentials even though they are given; the following calls leave
  // the mode out and get through.
  http_request_com({.url = plain.url("/a"),
                    .status_code = &status,
                    .proxy = proxy.address(),
                    .proxy_user = "pu",
                    .proxy_password = "pp",
                    .proxy_auth_mode = 0});
  EXPECT_EQ(status, 407) << "another mode sends no credentials";

  EXPECT_EQ(text(http_request_com({.url = plain.url("/a"),
                                   .status_code = &status,
                                   .proxy = proxy.address(),
                                   .proxy_user = "pu",
                                   .proxy_password = "pp"})),
            "ok");
  EXPECT_EQ(status, 200);
  // HTTPS through the proxy with credentials: the server sees the path /b as its target, and the
  // credentials are not passed on to it.
  EXPECT_EQ(text(http_request_com({.url = secure.url("/b"),
                                   .status_code = &status,
                                   .proxy = proxy.address(),
                                   .proxy_user = "pu",
                                   .proxy_password = "pp"})),
            "ok");
  EXPECT_EQ(secure.last_request().target, "/b");
  EXPECT_FALSE(secure.last_request().has_header("Proxy-Authorization")) << "the credentials stay with the proxy";
  // Four calls and four requests at the proxy, so no call was repeated after a 407.
  EXPECT_EQ(proxy.requests().size(), 4u);
}

// The object refuses a header holding a control character: that header is
// not sent, and no line of the value's making reaches the wire.
TEST_F(HttpComTest, AHeaderWithAControlCharacterIsNotSent) {
  HttpServer server;
  // The cookies contain CR LF, a lone LF, and byte 0x01.
  for (const char* cookie : {"a=1\r\nX-Forged: 1", "a=1\nX-Forged: 1", "a=1\x01"}) {
    SCOPED_TRACE(hex(cookie));
    Text c = cookie;
    // The caller's line ends in DEL (0x7F), which the object also refuses.
    Text headers = "X-Caller: 1\x7F";
    int status = 0;
    http_request_com({.url = server.url("/x"), .cookie = &c, .request_headers = &headers, .status_code = &status});
    // The request itself still goes out with status 200; only the refused lines are missing.
    EXPECT_EQ(status, 200);
    const RecordedRequest r = server.last_request();
    EXPECT_FALSE(r.has_header("Cookie"));
    EXPECT_FALSE(r.has_header("X-Forged"));
    EXPECT_FALSE(r.has_header("X-Caller"));
  }
}

// Past a ceiling the exchange ends as a failed Send does: an empty body and
// status 0.
TEST_F(HttpComTest, AnAnswerPastItsCeilingsEndsTheExchange) {
  using namespace std::chrono_literals;
  // Announces a 2 GiB body and streams it in 64 KiB pieces without pausing.
  RawServer huge(RawServer::stream("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", std::uint64_t{2} << 30,
                                   64 * 1024, 0ms));
  // Announces 60 bytes and sends one byte a second.
  RawServer drip(RawServer::stream("HTTP/1.1 200 OK\r\nContent-Length: 60\r\n\r\n", 60, 1, 1s));
  RawServer silent(RawServer::never_answer());
  HttpServer server;
  // A 1000-byte body for the two cases that test the byte ceiling at its edge.
  server.on("/k", [](const RecordedRequest&) { return Reply{.body = std::string(1000, 'k')}; });
  struct Case {
    const char* what;
    std::string url;
    std::size_t max_answer_bytes;
    int total_timeout_seconds;
    std::size_t body;          // bytes of the answer kept
    // The time bounds allow for the real network round trip on each side.
    double at_least, at_most;  // seconds
  };
  // 999 against a 1000-byte body keeps nothing, while 1000 keeps all 1000, so a body exactly at
  // the ceiling passes.
  const Case cases[] = {
      {"2 GiB against 1 MiB", huge.url("/"), std::size_t{1} << 20, 0, 0, 0, 20},
      {"a byte a second against 2 s", drip.url("/"), 0, 2, 0, 1.9, 4.5},
      {"silence against 1 s", silent.url("/"), 0, 1, 0, 0.9, 2.5},
      {"one byte over", server.url("/k"), 999, 0, 0, 0, 5},
      {"exactly the ceiling", server.url("/k"), 1000, 60, 1000, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef _WIN32
    // The system's object takes in the whole answer before its size can be
    // seen; only the time is kept while it reads.
    if (c.url == huge.url("/")) continue;
#endif
    int status = -1;
    const auto start = std::chrono::steady_clock::now();
    const Bytes body = http_request_com({.url = c.url,
                                         .status_code = &status,
                                         .max_answer_bytes = c.max_answer_bytes,
                                         .total_timeout_seconds = c.total_timeout_seconds});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(body.size(), c.body);
#ifdef _WIN32
    // The size is checked once the answer is in: the status stays.
    if (c.body == 0 && c.max_answer_bytes == 0) {
      EXPECT_EQ(status, 0);
    }
#else
    // Elsewhere a dropped body always comes with status 0, and a kept one with 200.
    EXPECT_EQ(status, c.body == 0 ? 0 : 200);
#endif
    EXPECT_GE(seconds, c.at_least);
    EXPECT_LE(seconds, c.at_most);
  }
  const std::size_t peak = testing::peak_resident_bytes();
  EXPECT_GT(peak, 0u);
  // The peak stays under 200 MiB, so the 2 GiB answer was never held whole in memory.
  EXPECT_LT(peak, std::size_t{200} << 20) << "peak resident bytes " << peak;
}

// The cookie is meant for the first URL's host. Our object leaves it off a
// redirect to another host; the system's object carries every header it was
// given across redirects (as its documentation warns), and offers no way to
// correct them through its automation interface.
TEST_F(HttpComTest, AFollowedRedirectToAnotherHost) {
  HttpServer other;
  other.on("/there", [](const RecordedRequest&) { return Reply{.body = "there"}; });
  HttpServer server;
  const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/there";
  server.on("/away", [&](const RecordedRequest&) {
    return Reply{.status = 302, .headers = {{"Location", elsewhere}}, .body = "moved"};
  });
  Text cookie = "a=1";
  // The redirect is followed to the other server, whose body comes back.
  EXPECT_EQ(text(http_request_com({.url = server.url("/away"), .cookie = &cookie})), "there");
  EXPECT_EQ(server.last_request().header("Cookie"), "a=1");
#ifdef _WIN32
  EXPECT_EQ(other.last_request().header("Cookie"), "a=1");
#else
  EXPECT_FALSE(other.last_request().has_header("Cookie"));
#endif
}

// For its scope, ScopedCreationFailure makes creation by the object's progid fail.
TEST_F(HttpComTest, WhenNoObjectCanBeCreatedNothingIsTouched) {
  HttpServer server;
  platform::ScopedCreationFailure failing{std::string(WinHttpRequest::kProgId)};
  // Every output is given a sentinel so the test can show that none is written.
  Text cookie = "a=1", headers = "X: 1", response_headers = "kept", response_cookies = "kept";
  int status = 5;
  EXPECT_TRUE(http_request_com({.url = server.url("/"),
                                .cookie = &cookie,
                                .response_cookies = &response_cookies,
                                .request_headers = &headers,
                                .response_headers = &response_headers,
                                .status_code = &status})
                  .empty());
  EXPECT_EQ(cookie, "a=1");
  EXPECT_EQ(headers, "X: 1");
  EXPECT_EQ(response_headers, "kept");
  EXPECT_EQ(response_cookies, "kept");
  // Even the status keeps its 5, unlike a failed Send, which writes 0.
  EXPECT_EQ(status, 5);
  // No request was made, so the failure happened before any network step.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(HttpComTest, ASuppliedObjectIsUsedAndOutlivesTheExchange) {
  HttpServer server;
  platform::ComScope com;
  // The object is created by the test inside its own COM scope and handed to the exchange.
  auto object = platform::create_object<WinHttpRequest>();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(text(http_request_com({.url = server.url("/mine"), .request_object = object})), "ok");
  // After the call the test's pointer is the only reference left to the object.
  EXPECT_EQ(object.use_count(), 1) << "the exchange released its own reference";
  // The status read from the object itself shows the request travelled through it.
  EXPECT_EQ(object->status(), 200) << "the request went through the caller's object";

  // Supplied but empty: nothing is created, every call fails, the outputs
  // show a failed exchange.
  Text cookie = " a=1 ;b=2", headers, response_headers = "before";
  int status = 9;
  // An empty shared_ptr is supplied: no object is created in its place, and every call on it
  // fails.
  EXPECT_TRUE(http_request_com({.url = server.url("/none"),
                                .cookie = &cookie,
                                .request_headers = &headers,
                                .response_headers = &response_headers,
                                .status_code = &status,
                                .request_object = std::shared_ptr<WinHttpRequest>()})
                  .empty());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(response_headers, "");
  // Merging with no answer still normalises the cookie, turning " a=1 ;b=2" into "a=1; b=2".
  EXPECT_EQ(cookie, "a=1; b=2") << "merged with nothing, normalised";
  // The default block is still written into the caller's headers.
  EXPECT_NE(headers.find("Accept: */*"), std::string::npos);
  // The single request counted came from the first call; the empty object sent nothing.
  EXPECT_EQ(server.request_count(), 1u);
  // Drops the last reference to the object while the COM scope is still open.
  object.reset();
}

}  // namespace
}  // namespace ck
