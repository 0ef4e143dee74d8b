// The WinHttp API layer against real servers on 127.0.0.1.
#include "platform/winhttp.h"
#include "platform/seams/winhttp_seam.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/local_server.h"
#include "tests/support/support.h"

namespace ck::platform {
namespace {

using ck::testing::HttpServer;
using ck::testing::RawServer;
using ck::testing::RecordedRequest;
using ck::testing::Reply;
using ck::testing::TinyProxy;
using ck::testing::under_wine;
using Clock = std::chrono::steady_clock;

// Widens each byte to one UTF-16 unit, so it is only meaningful for ASCII text such as the test
// URLs and proxy addresses.
std::u16string wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Turns UTF-16 text into bytes for plain string comparisons: each unit below 0x80 keeps its value
// and every other unit becomes '?', so non-ASCII text does not survive the trip.
std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Options for one call of fetch. The defaults give a GET with no added headers, body, flags, proxy
// or credentials and a 10 s timeout; a zero or empty field makes fetch skip the call that would
// use it.
struct Fetch {
  std::u16string verb = u"GET";
  std::u16string headers{};
  std::string body{};
  // ORed into the WinHttpOpenRequest flags; fetch adds WINHTTP_FLAG_SECURE itself for an https
  // URL.
  DWORD request_flags = 0;
  DWORD security_flags = 0;
  // Passed as WINHTTP_OPTION_DISABLE_FEATURE, for example WINHTTP_DISABLE_COOKIES or
  // WINHTTP_DISABLE_REDIRECTS.
  DWORD disable = 0;
  // Used for all four timeouts given to WinHttpSetTimeouts.
  int timeout_ms = 10000;
  std::u16string proxy{};  // named proxy list; empty: none
  // Each pair is set as Basic credentials only when its user is non-empty; a password without a
  // user is ignored.
  std::u16string server_user{}, server_password{}, proxy_user{}, proxy_password{};
};

// What fetch reports: the first failing call and its error, or on success the response headers and
// body.
struct Result {
  std::string failed;  // the call that failed; "" when none did
  // The value of winhttp_last_error taken right after the failing call; it stays 0 on success.
  DWORD error = 0;
  std::string raw_headers;
  std::string body;
  // The byte count of each WinHttpReadData, in order; the streaming test bounds each one.
  std::vector<DWORD> pieces;
  // Wall time of the whole fetch, handle closing included; the timeout tests check it.
  double seconds = 0;
};

// One request through the API, the way an exchange drives it.
Result fetch(const std::string& url, const Fetch& f = {}) {
  Result r;
  const auto start = Clock::now();
  const std::u16string u = wide(url);
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  // A length of all ones with a null pointer asks CrackUrl for pointers into u instead of copies.
  // The user name and password stay at zero, so they are not handed out.
  c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
  HINTERNET session = nullptr, connect = nullptr, request = nullptr;
  // Records the call's name and its error. It returns void, so `return failed(...)` both records
  // and leaves the lambda.
  auto failed = [&](const char* call) {
    r.failed = call;
    r.error = winhttp_last_error();
  };
  // The lambda runs at once so any step can stop with return while the handle closing below still
  // runs for whatever was opened.
  [&] {
    if (!WinHttpCrackUrl(u.c_str(), static_cast<DWORD>(u.size()), 0, &c)) return failed("CrackUrl");
    // Host and object are copied into their own strings because CrackUrl only points into u. The
    // object joins the path with the extra info, so a query such as "/p?x=1" goes out whole.
    const std::u16string host(c.lpszHostName, c.dwHostNameLength);
    const std::u16string object =
        std::u16string(c.lpszUrlPath, c.dwUrlPathLength) + std::u16string(c.lpszExtraInfo, c.dwExtraInfoLength);
    // An empty proxy opens without a proxy and passes a null proxy name. Otherwise the named list
    // goes unchanged, with no bypass list and no flags.
    session = WinHttpOpen(nullptr, f.proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
                          f.proxy.empty() ? nullptr : f.proxy.c_str(), nullptr, 0);
    if (!session) return failed("Open");
    if (!WinHttpSetTimeouts(session, f.timeout_ms, f.timeout_ms, f.timeout_ms, f.timeout_ms))
      return failed("SetTimeouts");
    connect = WinHttpConnect(session, host.c_str(), c.nPort, 0);
    if (!connect) return failed("Connect");
    // A null referrer and null accept types mean no such request headers; the server test below
    // checks that no Accept line goes out.
    request = WinHttpOpenRequest(connect, f.verb.c_str(), object.c_str(), nullptr, nullptr, nullptr,
                                 f.request_flags | (c.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return failed("OpenRequest");
    if (!f.server_user.empty() && !WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_SERVER, WINHTTP_AUTH_SCHEME_BASIC,
                                                         f.server_user.c_str(), f.server_password.c_str(), nullptr))
      return failed("SetCredentials");
    if (!f.proxy_user.empty() && !WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, WINHTTP_AUTH_SCHEME_BASIC,
                                                        f.proxy_user.c_str(), f.proxy_password.c_str(), nullptr))
      return failed("SetCredentials");
    // Zero leaves the option unset, so the certificate checks keep their defaults unless a test
    // asks.
    if (f.security_flags &&
        !WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &f.security_flags, sizeof f.security_flags))
      return failed("SetOption");
    if (f.disable && !WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &f.disable, sizeof f.disable))
      return failed("SetOption");
    if (!f.headers.empty() && !WinHttpAddRequestHeaders(request, f.headers.c_str(),
                                                        static_cast<DWORD>(f.headers.size()), WINHTTP_ADDREQ_FLAG_ADD))
      return failed("AddRequestHeaders");
    // The whole body goes as the optional data, with a total length equal to its size, so nothing
    // is written later. An empty body passes nullptr and 0.
    if (!WinHttpSendRequest(request, nullptr, 0, f.body.empty() ? nullptr : f.body.data(),
                            static_cast<DWORD>(f.body.size()), static_cast<DWORD>(f.body.size()), 0))
      return failed("SendRequest");
    if (!WinHttpReceiveResponse(request, nullptr)) return failed("ReceiveResponse");
    // Reads until QueryDataAvailable reports 0. Each read asks for exactly what was reported, and
    // only the returned got bytes are appended, since a read may return fewer.
    for (;;) {
      DWORD available = 0;
      if (!WinHttpQueryDataAvailable(request, &available)) return failed("QueryDataAvailable");
      if (available == 0) break;
      std::string piece(available, '\0');
      DWORD got = 0;
      if (!WinHttpReadData(request, piece.data(), available, &got)) return failed("ReadData");
      r.pieces.push_back(got);
      r.body.append(piece, 0, got);
    }
    DWORD size = 0;
    // The first query passes a null buffer. It must fail with ERROR_INSUFFICIENT_BUFFER and leave
    // in size the bytes needed, terminating zero included.
    EXPECT_FALSE(WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &size, nullptr));
    EXPECT_EQ(winhttp_last_error(), ERROR_INSUFFICIENT_BUFFER);
    // size is in bytes, so size / 2 units; for 40 bytes that is 20 units, room for 19 characters
    // and the zero.
    std::u16string raw(size / 2, u'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, raw.data(), &size, nullptr))
      return failed("QueryHeaders");
    // Continuing that example, the successful call sets size to 38 bytes, (20 - 1) * 2.
    EXPECT_EQ(size, (raw.size() - 1) * 2) << "the real call counts bytes without the zero unit";
    // Keeps size / 2 units, dropping the terminating zero before narrowing.
    r.raw_headers = narrow(std::u16string_view(raw).substr(0, size / 2));
  }();
  // Handles close child first (request, then connect, then session), each only if it was opened,
  // and every close must succeed.
  if (request) {
    EXPECT_TRUE(WinHttpCloseHandle(request));
  }
  if (connect) {
    EXPECT_TRUE(WinHttpCloseHandle(connect));
  }
  if (session) {
    EXPECT_TRUE(WinHttpCloseHandle(session));
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

// TearDown checks the layer's open-handle count, so any test that leaks a handle fails even when
// its own checks pass.
class WinHttpTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(winhttp_open_handles(), 0) << "a handle survived the test"; }
};

// --- WinHttpCrackUrl -------------------------------------------------------

// The parts themselves are tested in url_parts_test.cpp; these are the
// call's own rules for handing them out.
TEST_F(WinHttpTest, CrackUrlHandsOutPointersIntoTheUrlAndOnlyTheAskedParts) {
  const std::u16string url = u"HTTPS://user:pw@h:8443/x?q#f";
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  // Scheme, host, path and extra info are asked for as pointers; the user name is left at zero to
  // show it is not handed out.
  c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
  ASSERT_TRUE(WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &c));
  EXPECT_EQ(c.nScheme, INTERNET_SCHEME_HTTPS);
  EXPECT_EQ(c.nPort, 8443);
  // The scheme pointer is the start of url itself, which shows the parts are pointers into the
  // caller's string and not copies.
  EXPECT_EQ(c.lpszScheme, url.c_str());
  EXPECT_EQ(narrow({c.lpszHostName, c.dwHostNameLength}), "h");
  EXPECT_EQ(c.lpszHostName, url.c_str() + 16);
  EXPECT_EQ(narrow({c.lpszUrlPath, c.dwUrlPathLength}), "/x");
  EXPECT_EQ(narrow({c.lpszExtraInfo, c.dwExtraInfoLength}), "?q#f");
  EXPECT_EQ(c.lpszUserName, nullptr) << "a part not asked for stays untouched";
  EXPECT_EQ(c.dwUserNameLength, 0u);

  URL_COMPONENTS refused{};
  refused.dwStructSize = sizeof refused;
  refused.dwHostNameLength = static_cast<DWORD>(-1);
  // A length of 0 makes the call read up to the terminating zero. The ftp scheme is refused.
  EXPECT_FALSE(WinHttpCrackUrl(u"ftp://h/", 0, 0, &refused));
  EXPECT_EQ(winhttp_last_error(), ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  EXPECT_EQ(refused.lpszHostName, nullptr) << "a failing call changes nothing";
}

// The 5-unit host buffer cannot hold "host.example", 12 units plus the zero, so the first call
// must fail.
TEST_F(WinHttpTest, CrackUrlCopiesIntoBuffersAndHonoursTheLength) {
  const std::u16string url = u"http://host.example/abc?q=1 and more";
  char16_t host[5] = {};
  URL_COMPONENTS c{};
  c.dwStructSize = sizeof c;
  c.lpszHostName = host;
  c.dwHostNameLength = 5;
  EXPECT_FALSE(WinHttpCrackUrl(url.c_str(), 0, 0, &c));
  EXPECT_EQ(winhttp_last_error(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(c.dwHostNameLength, 5u) << "a failing call changes nothing";

  char16_t big[32] = {};
  char16_t extra[32] = {};
  c.lpszHostName = big;
  c.dwHostNameLength = 32;
  c.lpszExtraInfo = extra;
  c.dwExtraInfoLength = 32;
  ASSERT_TRUE(WinHttpCrackUrl(url.c_str(), 27, 0, &c));  // up to "?q=1"
  EXPECT_EQ(std::u16string(big), u"host.example");
  // The returned length counts the copied units without the terminating zero.
  EXPECT_EQ(c.dwHostNameLength, 12u);
  EXPECT_EQ(std::u16string(extra), u"?q=1");
}

// --- exchanges ---------------------------------------------------------------

TEST_F(WinHttpTest, GetGivesTheRawHeadersAndBodyAndSendsOnlyWhatWasAsked) {
  HttpServer server;
  server.on("/hello", [](const RecordedRequest&) {
    // Two Set-Cookie lines with the same name test that repeated headers both reach the raw header
    // text.
    return Reply{
        .status = 200, .headers = {{"X-One", "1"}, {"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2"}}, .body = "hi"};
  });
  const Result r = fetch(server.url("/hello"));
  ASSERT_EQ(r.failed, "") << r.error;
  EXPECT_EQ(r.body, "hi");
  // rfind with position 0 is a starts-with check: the raw headers open with the status line.
  EXPECT_EQ(r.raw_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.raw_headers;
  EXPECT_NE(r.raw_headers.find("\r\nX-One: 1\r\n"), std::string::npos);
  EXPECT_NE(r.raw_headers.find("\r\nSet-Cookie: b=2\r\n"), std::string::npos);
  // The raw header block ends with the empty line that closes the headers.
  EXPECT_EQ(r.raw_headers.substr(r.raw_headers.size() - 4), "\r\n\r\n");

  const RecordedRequest got = server.last_request();
  EXPECT_EQ(got.method, "GET");
  EXPECT_EQ(got.target, "/hello");
  // A bare GET must carry none of these headers; Host is the only one expected.
  for (const char* name : {"Accept", "User-Agent", "Expect", "Content-Type", "Content-Length", "Cookie"})
    EXPECT_FALSE(got.has_header(name)) << name << " was sent without being asked for";
  EXPECT_TRUE(got.has_header("Host"));
}

TEST_F(WinHttpTest, QueryHeadersReadsNumbersAndNamedHeadersByIndex) {
  HttpServer server;
  server.on("/c", [](const RecordedRequest&) {
    return Reply{.status = 201, .headers = {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}}, .body = ""};
  });
  // Handles are made by hand here so the request can be queried before it is sent.
  HINTERNET s = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET c = WinHttpConnect(s, u"127.0.0.1", static_cast<INTERNET_PORT>(server.port()), 0);
  // A null verb is passed, and the request reaches the /c handler as usual.
  HINTERNET r = WinHttpOpenRequest(c, nullptr, u"/c", nullptr, nullptr, nullptr, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(winhttp_open_handles(), 3);
  DWORD size = 64;
  char16_t buffer[32];
  // Before any response, the query fails on the handle's state whatever the buffer.
  EXPECT_FALSE(WinHttpQueryHeaders(r, WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, buffer, &size, nullptr));
  EXPECT_EQ(winhttp_last_error(), ERROR_WINHTTP_INCORRECT_HANDLE_STATE) << "no answer yet";
  ASSERT_TRUE(WinHttpSendRequest(r, nullptr, 0, nullptr, 0, 0, 0));
  ASSERT_TRUE(WinHttpReceiveResponse(r, nullptr));

  DWORD code = 0;
  // With WINHTTP_QUERY_FLAG_NUMBER the status is written as a DWORD, so size is the size of a
  // DWORD.
  size = sizeof code;
  ASSERT_TRUE(
      WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &code, &size, nullptr));
  EXPECT_EQ(code, 201u);
  // Sizes are in bytes: sizeof buffer is 64, for 32 units.
  size = sizeof buffer;
  ASSERT_TRUE(WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_TEXT, nullptr, buffer, &size, nullptr));
  EXPECT_EQ(std::u16string(buffer), u"Created");

  std::vector<std::u16string> cookies;
  // The call advances index after each header it returns. The loop stops at the first failure,
  // which after the last match must be ERROR_WINHTTP_HEADER_NOT_FOUND. The lower-case name still
  // finds "Set-Cookie".
  for (DWORD index = 0;;) {
    size = sizeof buffer;
    if (!WinHttpQueryHeaders(r, WINHTTP_QUERY_CUSTOM, u"set-cookie", buffer, &size, &index)) break;
    cookies.emplace_back(buffer);
  }
  EXPECT_EQ(winhttp_last_error(), ERROR_WINHTTP_HEADER_NOT_FOUND);
  EXPECT_EQ(cookies, (std::vector<std::u16string>{u"a=1", u"b=2"}));

  // Seeded with 7 so the check proves the call wrote 0.
  DWORD available = 7;
  EXPECT_TRUE(WinHttpQueryDataAvailable(r, &available));
  EXPECT_EQ(available, 0u) << "a body with zero bytes";
  EXPECT_TRUE(WinHttpCloseHandle(r));
  EXPECT_TRUE(WinHttpCloseHandle(c));
  EXPECT_TRUE(WinHttpCloseHandle(s));
  // Closing the same session again fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(WinHttpCloseHandle(s));
  EXPECT_EQ(winhttp_last_error(), ERROR_INVALID_HANDLE);
}

TEST_F(WinHttpTest, HandlesOfTheWrongKindOrStateAreRefused) {
  HINTERNET s = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  ASSERT_NE(s, nullptr);
  // A session handle where a connect handle is required is refused by type.
  EXPECT_EQ(WinHttpOpenRequest(s, nullptr, u"/", nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(winhttp_last_error(), ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
  const DWORD flags = 0x3300;
  EXPECT_FALSE(WinHttpSetOption(s, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags));
  // An option number the layer does not know gives ERROR_WINHTTP_INVALID_OPTION.
  EXPECT_FALSE(WinHttpSetOption(s, 12345, &flags, sizeof flags));
  EXPECT_EQ(winhttp_last_error(), ERROR_WINHTTP_INVALID_OPTION);
  EXPECT_FALSE(WinHttpSetTimeouts(s, -2, 0, 0, 0));
#ifndef _WIN32
  // Our layer's own refusals: it checks names and ports when the handle is
  // made, and has no asynchronous mode. The system's WinHttp leaves such
  // names to the send and offers WINHTTP_FLAG_ASYNC as a documented mode.
  EXPECT_EQ(WinHttpConnect(s, u"", 80, 0), nullptr);
  EXPECT_EQ(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, u"", nullptr, 0), nullptr);
  EXPECT_EQ(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, u"host:99999", nullptr, 0), nullptr);
  EXPECT_EQ(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, WINHTTP_FLAG_ASYNC), nullptr);
#endif
  // Only the session is open: none of the refused calls left a handle behind.
  EXPECT_EQ(winhttp_open_handles(), 1);
  EXPECT_TRUE(WinHttpCloseHandle(s));
}

TEST_F(WinHttpTest, HttpsAcceptsASelfSignedCertificateOnlyWithTheIgnoreFlags) {
#ifdef _WIN32
  // The Windows test prefix trusts the test certificate for the name
  // localhost; named by its address the server's certificate is wrong for
  // the name, one of the errors the flags forgive.
  HttpServer server(HttpServer::Tls::on);
  const std::string origin = "https://127.0.0.1:" + std::to_string(server.port());
#else
  HttpServer server(HttpServer::Tls::untrusted);
  const std::string origin = server.origin();
#endif
  // Without the flags, the certificate is rejected at the send.
  const Result refused = fetch(origin + "/");
  EXPECT_EQ(refused.failed, "SendRequest");
  // Wine 8 gives 12157 (secure channel error) where Windows documents 12175.
  if (!under_wine()) {
    EXPECT_EQ(refused.error, ERROR_WINHTTP_SECURE_FAILURE);
  }

  // The same flag value as the other HTTPS tests, set through WINHTTP_OPTION_SECURITY_FLAGS.
  const Result accepted = fetch(origin + "/s", {.security_flags = 0x3300});
  ASSERT_EQ(accepted.failed, "") << accepted.error;
  EXPECT_EQ(accepted.body, "ok");
  EXPECT_EQ(server.last_request().target, "/s");
}

TEST_F(WinHttpTest, UnsafeCharactersOfTheObjectNameAreEscapedAsUtf8) {
  HttpServer server;
  HINTERNET s = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET c = WinHttpConnect(s, u"127.0.0.1", static_cast<INTERNET_PORT>(server.port()), 0);
  // Wine 8 sends a fragment escaped as "%23frag", so there it is left out.
  const std::u16string fragment = under_wine() ? u"" : u"#frag";
  // The object holds a blank, non-ASCII characters, '|', a control character, a valid escape
  // "%41", a lone "%zz" and, except under Wine, a fragment.
  HINTERNET r =
      WinHttpOpenRequest(c, u"GET", (u"/a b/\u4E2D\u6587|\x01?q=\u4E2D \u6587&x=%41&y=%zz" + fragment).c_str(), nullptr,
                         nullptr, nullptr, 0);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(WinHttpSendRequest(r, nullptr, 0, nullptr, 0, 0, 0));
  ASSERT_TRUE(WinHttpReceiveResponse(r, nullptr));
#ifdef _WIN32
  // Windows escapes every unsafe character but "%" unless asked to
  // (WINHTTP_FLAG_ESCAPE_PERCENT), so a lone "%" goes as it is.
  const char* lone_percent = "%zz";
#else
  // Here the layer escapes a '%' that is not followed by two hex digits as "%25", while "%41"
  // stays as given.
  const char* lone_percent = "%25zz";
#endif
  EXPECT_EQ(server.last_request().target,
            std::string("/a%20b/%E4%B8%AD%E6%96%87%7C%01?q=%E4%B8%AD%20%E6%96%87&x=%41&y=") + lone_percent)
      << "blanks, controls and non-ASCII escaped, %41 kept, no fragment";
  // Results are not checked here; the fixture still verifies that all three handles were closed.
  WinHttpCloseHandle(r);
  WinHttpCloseHandle(c);
  WinHttpCloseHandle(s);
}

using ck::testing::wire_headers;

TEST_F(WinHttpTest, HeaderLinesAreAddedOneByOneAndABadBlockAddsNothing) {
  // The raw server answers every request with a 204, so only the bytes that were sent matter.
  RawServer server(RawServer::reply("HTTP/1.1 204 No Content\r\n\r\n"));
  HINTERNET s = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
  HINTERNET c = WinHttpConnect(s, u"127.0.0.1", static_cast<INTERNET_PORT>(server.port()), 0);
  HINTERNET r = WinHttpOpenRequest(c, u"GET", u"/h", nullptr, nullptr, nullptr, 0);
  ASSERT_NE(r, nullptr);
  // The block mixes case, leaves out the blank after a colon, holds an empty line in the middle,
  // repeats X-A and has an empty X-Empty. The expected wire lines show "x-b:2" sent as "x-b: 2"
  // and the empty line skipped.
  const std::u16string block = u"X-A: 1\r\nx-b:2\r\n\r\nX-A: 3\r\nX-Empty:\r\nX-Gone: 1\r\n";
  ASSERT_TRUE(WinHttpAddRequestHeaders(r, block.c_str(), static_cast<DWORD>(block.size()), WINHTTP_ADDREQ_FLAG_ADD));
  // A length of all ones means a zero-terminated string. REPLACE with an empty value removes the
  // X-Gone added above.
  ASSERT_TRUE(WinHttpAddRequestHeaders(r, u"X-Gone:", static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_REPLACE));
#ifdef _WIN32
  // The documented reason for a malformed header on Windows.
  const DWORD invalid_header = ERROR_INVALID_PARAMETER;
#else
  const DWORD invalid_header = ERROR_WINHTTP_INVALID_HEADER;
#endif
  // Measured under Wine 8: it adds each of these blocks, the malformed line
  // included, and still takes header lines after the request was sent.
  const bool checks_headers = !under_wine();
  if (checks_headers) {
    // Each bad block opens with a good "X-Ok" line. The final wire lines hold no X-Ok, so a
    // refused block adds none of its lines.
    for (const char16_t* bad : {u"X-Ok: 1\r\nno colon here", u"X-Ok: 1\r\nX-C: a\rb", u"X-Ok: 1\r\n: v"}) {
      EXPECT_FALSE(WinHttpAddRequestHeaders(r, bad, static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD));
      EXPECT_EQ(winhttp_last_error(), invalid_header);
    }
  }
#ifndef _WIN32
  // Ours also refuses a lone LF (which would end the line on the wire) and
  // the other control characters; Windows documents neither case.
  for (const char16_t* bad : {u"X-Ok: 1\nX-Forged: 1", u"X-C: a\x01"}) {
    EXPECT_FALSE(WinHttpAddRequestHeaders(r, bad, static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD));
    EXPECT_EQ(winhttp_last_error(), invalid_header);
  }
#endif
  ASSERT_TRUE(WinHttpSendRequest(r, nullptr, 0, nullptr, 0, 0, 0));
  ASSERT_TRUE(WinHttpReceiveResponse(r, nullptr));
  if (checks_headers) {
    // Once the response has arrived, new header lines are refused.
    EXPECT_FALSE(WinHttpAddRequestHeaders(r, u"X-Late: 1", static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD));
  }
  WinHttpCloseHandle(r);
  WinHttpCloseHandle(c);
  WinHttpCloseHandle(s);

  // Exactly one request reached the server, the one sent above.
  ASSERT_EQ(server.raw_requests().size(), 1u);
  const std::string raw = server.raw_requests()[0];
  EXPECT_EQ(raw.rfind("GET /h HTTP/1.1\r\n", 0), 0u) << raw;
  std::vector<std::string> lines = wire_headers(raw);
  // Host is dropped because its value carries the server's changing port.
  std::erase_if(lines, [](const std::string& l) { return l.rfind("Host: ", 0) == 0; });
#ifdef _WIN32
  // WinHttp's own keep-alive line, and its blank after the colon of an empty value.
  std::erase(lines, std::string("Connection: Keep-Alive"));
  for (std::string& l : lines)
    if (l.ends_with(": ")) l.pop_back();
#endif
  EXPECT_EQ(lines, (std::vector<std::string>{"X-A: 1", "x-b: 2", "X-A: 3", "X-Empty:"}))
      << "in order, an empty value still sent, REPLACE with an empty value removes, a failing block adds nothing";
}

// One request for the method test; method_seen is the method the server must record.
struct MethodCase {
  std::u16string verb;
  std::string body;
  std::string method_seen;
};

TEST_F(WinHttpTest, MethodsAndBodiesArriveAsSent) {
  HttpServer server;
  // The length is given explicitly so the embedded zero bytes stay in the body.
  std::string binary("\x00\x01\x00\xFF", 4);
  // A body of 2 MiB plus 3 bytes, so its size is not a power of two.
  std::string big(2 * 1024 * 1024 + 3, 'b');
  const MethodCase cases[] = {
      {u"POST", "a=1&b=2", "POST"}, {u"POST", binary, "POST"}, {u"POST", "", "POST"},
      {u"PUT", "put body", "PUT"},  {u"DELETE", "", "DELETE"}, {u"POST", big, "POST"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(narrow(k.verb) + " with " + std::to_string(k.body.size()) + " bytes");
    const Result r = fetch(server.url("/m"), {.verb = k.verb, .body = k.body});
    ASSERT_EQ(r.failed, "") << r.error;
    const RecordedRequest got = server.last_request();
    EXPECT_EQ(got.method, k.method_seen);
    // Only the first 16 bytes are shown as hex when the bodies differ, which keeps the 2 MiB case
    // readable.
    EXPECT_TRUE(got.body == k.body) << ck::testing::hex(got.body.substr(0, 16));
    // Content-Length is checked for every case but DELETE, including "0" for the empty POST.
    if (k.verb != u"DELETE") {
      EXPECT_EQ(got.header("Content-Length"), std::to_string(k.body.size()));
    }
    EXPECT_FALSE(got.has_header("Expect"));
    EXPECT_FALSE(got.has_header("Content-Type"));
  }

  const Result head = fetch(server.url("/m"), {.verb = u"HEAD"});
  ASSERT_EQ(head.failed, "") << head.error;
  EXPECT_EQ(server.last_request().method, "HEAD");
  EXPECT_EQ(head.body, "");
  // HEAD gets the headers of the server's default reply, whose body "ok" is 2 bytes long, but no
  // body.
  EXPECT_NE(head.raw_headers.find("Content-Length: 2\r\n"), std::string::npos) << head.raw_headers;
}

TEST_F(WinHttpTest, BasicCredentialsGoToTheServer) {
  HttpServer server;
  const Result r = fetch(server.url("/auth"), {.server_user = u"user", .server_password = u"pass"});
  ASSERT_EQ(r.failed, "") << r.error;
  EXPECT_EQ(server.last_request().header("Authorization"), "Basic dXNlcjpwYXNz");
}

TEST_F(WinHttpTest, RedirectsAreFollowedByTheirRules) {
  HttpServer server;
  HttpServer elsewhere;
  server.on("/r1", [](const RecordedRequest&) {
    return Reply{.status = 302, .headers = {{"Location", "/r2"}, {"Set-Cookie", "s=1; Path=/"}}, .body = "moved"};
  });
  server.on("/r2", [](const RecordedRequest&) { return Reply{.body = "end"}; });
  server.on("/t307", [](const RecordedRequest&) { return Reply{.status = 307, .headers = {{"Location", "/r2"}}}; });
  server.on("/away", [&](const RecordedRequest&) {
    return Reply{.status = 301, .headers = {{"Location", elsewhere.url("/there")}}};
  });
  server.on("/loop", [](const RecordedRequest&) { return Reply{.status = 302, .headers = {{"Location", "/loop"}}}; });

  // /r1 answers 302 to /r2. Only the final answer's headers remain, and the cookie set by the 302
  // is sent with the request to /r2.
  Result r = fetch(server.url("/r1"));
  ASSERT_EQ(r.failed, "") << r.error;
  EXPECT_EQ(r.body, "end");
  EXPECT_EQ(r.raw_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << "the final answer's headers only";
  EXPECT_EQ(r.raw_headers.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(server.last_request().header("Cookie"), "s=1") << "a redirect's cookie travels on";

  r = fetch(server.url("/r1"), {.disable = WINHTTP_DISABLE_COOKIES});
  EXPECT_EQ(r.body, "end");
  EXPECT_FALSE(server.last_request().has_header("Cookie"));

  // The count taken before shows that with redirects disabled only the /r1 request is made.
  const std::size_t before = server.request_count();
  r = fetch(server.url("/r1"), {.disable = WINHTTP_DISABLE_REDIRECTS});
  ASSERT_EQ(r.failed, "") << r.error;
  EXPECT_EQ(r.body, "moved");
  EXPECT_EQ(r.raw_headers.rfind("HTTP/1.1 302 Found\r\n", 0), 0u);
  EXPECT_NE(r.raw_headers.find("\r\nLocation: /r2\r\n"), std::string::npos);
  EXPECT_EQ(server.request_count(), before + 1);

  // Measured under Wine 8: a 302 repeats a POST with its body, and server
  // credentials follow a redirect to another origin.
  fetch(server.url("/r1"), {.verb = u"POST", .body = "x=1"});
  if (!under_wine()) {
    EXPECT_EQ(server.last_request().method, "GET") << "302 turns a POST into a GET";
    EXPECT_EQ(server.last_request().body, "");
  }
  fetch(server.url("/t307"), {.verb = u"POST", .body = "x=1"});
  EXPECT_EQ(server.last_request().method, "POST") << "307 keeps the method and body";
  EXPECT_EQ(server.last_request().body, "x=1");

  // /away sends the request to a second server whose default reply is "ok".
  r = fetch(server.url("/away"), {.server_user = u"u", .server_password = u"p"});
  EXPECT_EQ(r.body, "ok");
  EXPECT_EQ(elsewhere.last_request().target, "/there");
  if (!under_wine()) {
    EXPECT_FALSE(elsewhere.last_request().has_header("Authorization")) << "credentials stay with their origin";
  }

  const std::size_t loops_before = server.request_count();
  r = fetch(server.url("/loop"));
  EXPECT_EQ(r.failed, "ReceiveResponse");
  EXPECT_EQ(r.error, ERROR_WINHTTP_REDIRECT_FAILED);
  // A redirect to itself ends in ERROR_WINHTTP_REDIRECT_FAILED after 11 requests: the first one
  // and ten redirects.
  EXPECT_EQ(server.request_count(), loops_before + 11) << "the first request and ten redirects";
}

TEST_F(WinHttpTest, ARedirectFromHttpsToHttpIsNotFollowed) {
  if (under_wine()) GTEST_SKIP() << "Wine's WinHttp fails the receive with 12156 instead of handing back the 302";
  HttpServer secure(HttpServer::Tls::on);
  HttpServer plain;
  secure.on("/down", [&](const RecordedRequest&) {
    return Reply{.status = 302, .headers = {{"Location", plain.url("/x")}}, .body = "stay"};
  });
  // The 302 from HTTPS to HTTP is handed back as the answer, and the plain server is never
  // contacted.
  const Result r = fetch(secure.url("/down"), {.security_flags = 0x3300});
  ASSERT_EQ(r.failed, "") << r.error;
  EXPECT_EQ(r.body, "stay");
  EXPECT_EQ(plain.request_count(), 0u);
}

TEST_F(WinHttpTest, ARefusedPortFailsTheSend) {
  // Nothing listens on the unused port, so the connection is refused at the send.
  const Result r = fetch("http://127.0.0.1:" + std::to_string(ck::testing::unused_port()) + "/");
  EXPECT_EQ(r.failed, "SendRequest");
  EXPECT_EQ(r.error, ERROR_WINHTTP_CANNOT_CONNECT);
}

TEST_F(WinHttpTest, TheReceiveTimeoutIsTheLongestSilence) {
  if (under_wine()) GTEST_SKIP() << "Wine's WinHttp does not end a silent exchange at the receive time-out";
  RawServer silent(RawServer::never_answer());
  // The server never answers, so the receive fails after about the 1 s timeout; the bounds of 0.9
  // s and 2.5 s allow for scheduling.
  const Result r = fetch(silent.url("/"), {.timeout_ms = 1000});
  EXPECT_EQ(r.failed, "ReceiveResponse");
  EXPECT_EQ(r.error, ERROR_WINHTTP_TIMEOUT);
  EXPECT_GT(r.seconds, 0.9);
  EXPECT_LT(r.seconds, 2.5);

  // Pieces 300 ms apart take longer than the timeout in all, yet none is late.
  const std::string body(100, 'd');
  // Each 300 ms gap is shorter than the 1000 ms timeout while the whole exchange takes longer than
  // it, so success shows the timeout applies to each wait, not to the total.
  RawServer slow(
      RawServer::dribble("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + body, 20, std::chrono::milliseconds(300)));
  const Result ok = fetch(slow.url("/"), {.timeout_ms = 1000});
  ASSERT_EQ(ok.failed, "") << ok.error;
  EXPECT_EQ(ok.body, body);
  EXPECT_GT(ok.seconds, 1.2);
}

TEST_F(WinHttpTest, ABodyCutShortDeliversItsBytesThenFailsTheRead) {
  if (under_wine()) GTEST_SKIP() << "Wine's WinHttp ends a body cut short as if it were complete, with no failing read";
  // The header promises 1000 bytes but only 300 follow before the connection ends.
  RawServer cut(RawServer::reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'x')));
  const Result r = fetch(cut.url("/"));
  EXPECT_EQ(r.failed, "ReadData");
  EXPECT_EQ(r.error, ERROR_WINHTTP_CONNECTION_ERROR);
  // The 300 bytes that arrived are still read before the failing read.
  EXPECT_EQ(r.body, std::string(300, 'x'));
}

TEST_F(WinHttpTest, AnAnswerThatIsNotHttpFailsTheReceive) {
  // The reply's first line is not an HTTP status line, so the receive fails.
  RawServer garbage(RawServer::reply("SSH-2.0-OpenSSH_9.2\r\n\r\n"));
  Result r = fetch(garbage.url("/"));
  EXPECT_EQ(r.failed, "ReceiveResponse");
  EXPECT_EQ(r.error, ERROR_WINHTTP_INVALID_SERVER_RESPONSE);

  // Wine 8 reports a connection closed without an answer as 12152 (not HTTP).
  if (under_wine()) return;
  // The connection closes without a single byte, which gives a connection error and not an invalid
  // response.
  RawServer mute(RawServer::reply(""));
  r = fetch(mute.url("/"));
  EXPECT_EQ(r.failed, "ReceiveResponse");
  EXPECT_EQ(r.error, ERROR_WINHTTP_CONNECTION_ERROR);
}

TEST_F(WinHttpTest, ALargeBodyStreamsInBoundedPieces) {
  HttpServer server;
  std::string body(16 * 1024 * 1024, '\0');
  // Each byte follows a pattern with period 251, so a piece lost, repeated or moved shows up in
  // the comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  server.on("/big", [&](const RecordedRequest&) { return Reply{.body = body}; });
  const Result r = fetch(server.url("/big"));
  ASSERT_EQ(r.failed, "") << r.error;
  ASSERT_EQ(r.body.size(), body.size());
  EXPECT_TRUE(r.body == body);
  EXPECT_GT(r.pieces.size(), 8u);
  // The bound is 1,179,648 bytes, 1 MiB plus 128 KiB; for 16 MiB that means at least 15 pieces,
  // more than the 8 checked above.
  for (DWORD piece : r.pieces) EXPECT_LE(piece, (1u << 20) + (128u << 10)) << "unread body stays near a megabyte";
}

TEST_F(WinHttpTest, ANamedProxyServesItsSchemes) {
  TinyProxy proxy;
  ASSERT_TRUE(proxy.running());
  HttpServer plain;
  HttpServer secure(HttpServer::Tls::on);
  // A proxy-list entry that applies to the http scheme only.
  const std::u16string only_http = wide("http=" + proxy.address());
  Result r;
  // Measured under Wine 8: an entry "http=host:port", which the documented
  // proxy list allows, is taken for a host name "http=host" (12007).
  const bool scheme_entries = !under_wine();
  if (scheme_entries) {
    r = fetch(plain.url("/p?x=1"), {.proxy = only_http});
    ASSERT_EQ(r.failed, "") << r.error;
    // Through the proxy, the request line carries the full URL, query included.
    EXPECT_EQ(proxy.requests(), std::vector<std::string>{"GET " + plain.url("/p?x=1") + " HTTP/1.1"});
    // The proxy adds Via on its way to the server, which shows the request went through it.
    EXPECT_TRUE(plain.last_request().has_header("Via"));

    r = fetch(secure.url("/direct"), {.security_flags = 0x3300, .proxy = only_http});
    ASSERT_EQ(r.failed, "") << r.error;
    // With only an http= entry, the HTTPS request goes direct and the proxy's request count stays
    // at 1.
    EXPECT_EQ(proxy.requests().size(), 1u) << "an http= proxy does not serve HTTPS";
  }

  // An entry without a scheme serves HTTPS too, which goes through a CONNECT tunnel.
  r = fetch(secure.url("/tunnel"), {.security_flags = 0x3300, .proxy = wide(proxy.address())});
  ASSERT_EQ(r.failed, "") << r.error;
  EXPECT_EQ(r.body, "ok");
  ASSERT_EQ(proxy.requests().size(), scheme_entries ? 2u : 1u);
  EXPECT_EQ(proxy.requests().back(), "CONNECT " + secure.host() + ":" + std::to_string(secure.port()) + " HTTP/1.1");
  // Wine 8 names the target inside the tunnel by the whole URL ("https://localhost:port/tunnel").
  if (!under_wine()) {
    EXPECT_EQ(secure.last_request().target, "/tunnel");
  }
}

TEST_F(WinHttpTest, BasicCredentialsGoToTheProxy) {
  // This proxy demands the credentials "pu" and "pp".
  TinyProxy proxy("pu", "pp");
  ASSERT_TRUE(proxy.running());
  HttpServer plain;
  HttpServer secure(HttpServer::Tls::on);
  const std::u16string any = wide(proxy.address());

  Result r = fetch(plain.url("/a"), {.proxy = any});
  ASSERT_EQ(r.failed, "") << r.error;
  // Without credentials the plain request still succeeds as a call: the answer handed back is the
  // proxy's 407.
  EXPECT_EQ(r.raw_headers.rfind("HTTP/1.0 407", 0), 0u) << r.raw_headers;
  r = fetch(secure.url("/a"), {.security_flags = 0x3300, .proxy = any});
  EXPECT_EQ(r.failed, "SendRequest") << "the tunnel is refused";
  // Measured under Wine 8: the CONNECT is never repeated with the proxy
  // credentials (the send fails with 12157), and the plain request repeated
  // with them after tinyproxy's 407 is refused by tinyproxy (400).
  if (under_wine()) return;

  // With the proxy credentials set, the plain request and the tunnel both succeed.
  r = fetch(plain.url("/a"), {.proxy = any, .proxy_user = u"pu", .proxy_password = u"pp"});
  EXPECT_EQ(r.body, "ok");
  r = fetch(secure.url("/b"), {.security_flags = 0x3300, .proxy = any, .proxy_user = u"pu", .proxy_password = u"pp"});
  EXPECT_EQ(r.body, "ok");
  EXPECT_EQ(secure.last_request().target, "/b");
  EXPECT_FALSE(secure.last_request().has_header("Proxy-Authorization")) << "proxy credentials stay with the proxy";
}

TEST_F(WinHttpTest, AProxyAuthorizationHeaderGoesToTheProxyOnly) {
  TinyProxy proxy("pu", "pp");
  ASSERT_TRUE(proxy.running());
  HttpServer secure(HttpServer::Tls::on);
  // The caller's own Proxy-Authorization line lets the CONNECT through; it must not be forwarded
  // inside the tunnel.
  const Result r = fetch(
      secure.url("/h"),
      {.headers = u"Proxy-Authorization: Basic cHU6cHA=", .security_flags = 0x3300, .proxy = wide(proxy.address())});
  ASSERT_EQ(r.failed, "") << r.error;
  EXPECT_EQ(r.body, "ok");
  // Wine 8 sends the line inside the tunnel to the server as well.
  if (under_wine()) return;
  EXPECT_FALSE(secure.last_request().has_header("Proxy-Authorization"));
}

TEST_F(WinHttpTest, TheFailureSeamFailsTheNamedCallAfterItsSuccesses) {
  EXPECT_TRUE(WinHttpCheckPlatform());
  {
    // Inside the scope the named call fails; after the scope it succeeds again.
    ScopedWinHttpFailure failing(WinHttpCall::CheckPlatform);
    EXPECT_FALSE(WinHttpCheckPlatform());
  }
  EXPECT_TRUE(WinHttpCheckPlatform());

  HttpServer server;
  {
    // fetch makes two SetOption calls, the security flags first and then the disabled features. A
    // count of 1 lets the first through and fails the second with ERROR_WINHTTP_INTERNAL_ERROR.
    ScopedWinHttpFailure second(WinHttpCall::SetOption, 1);
    const Result r = fetch(server.url("/"), {.security_flags = 0x3300, .disable = WINHTTP_DISABLE_COOKIES});
    EXPECT_EQ(r.failed, "SetOption");
    EXPECT_EQ(r.error, ERROR_WINHTTP_INTERNAL_ERROR);
  }
  // The failure comes before the send, so the server saw no request.
  EXPECT_EQ(server.request_count(), 0u);
  {
    // The first read fails, after the send and receive have already reached the server.
    ScopedWinHttpFailure reading(WinHttpCall::ReadData);
    const Result r = fetch(server.url("/"));
    EXPECT_EQ(r.failed, "ReadData");
  }
  // With both scopes ended, the same fetch that failed above succeeds.
  const Result r = fetch(server.url("/"), {.security_flags = 0x3300, .disable = WINHTTP_DISABLE_COOKIES});
  EXPECT_EQ(r.failed, "");
}

}  // namespace
}  // namespace ck::platform
