#include "tests/support/fake_service.h"

#ifdef _WIN32
#include "tests/windows/mini_httplib.h"
#else
#include <httplib.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "tests/support/local_server.h"
#include "tests/support/support.h"

// tests/CMakeLists.txt passes the origins the program of this build calls.
#ifndef CK_SESSION_REFRESH_ORIGIN
#define CK_SESSION_REFRESH_ORIGIN ""
#define CK_MEMBERSHIP_TASK_ORIGIN ""
#define CK_MOBILE_CHECKIN_ORIGIN ""
#define CK_SERVICE_DOMAIN ""
#define CK_PUSH_ENDPOINT_BASE ""
#endif

namespace ck::testing {
namespace {

// One origin taken apart; tls picks the server kind in start, and port both keys the servers and
// routes requests.
struct Origin {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string path;  // what follows host[:port], "" for a bare origin
};

// scheme://host[:port][path]; port 0 when it cannot be read.
Origin parse_origin(const std::string& url) {
  Origin o;
  std::string rest;
  if (url.rfind("https://", 0) == 0) {
    o.tls = true;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else {
    // Any other scheme leaves host empty and port 0, which fake_service_unavailable_reason
    // rejects.
    return o;
  }
  const std::size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  o.path = slash == std::string::npos ? "" : rest.substr(slash);
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string::npos) {
    o.host = authority;
    o.port = o.tls ? 443 : 80;
  } else {
    o.host = authority.substr(0, colon);
    // A port that std::stoi cannot read, as in "host:abc", throws; the catch turns it into port 0.
    try {
      o.port = std::stoi(authority.substr(colon + 1));
    } catch (...) {
      o.port = 0;
    }
  }
  return o;
}

// The answers, built the way the service might; only the markers the
// program looks for matter, the rest makes them look like the real thing.
std::string refresh_body(const FakeService::Answers& a) {
  if (!a.refresh_has_session) return R"({"errcode":1000,"msg":"登录态已过期","data":{}})";
  return R"({"errcode":0,"msg":"成功","vuserid":42,"vusession":")" + a.session +
         R"(","next_refresh_time":6600,"nick":"会员"})";
}

std::string membership_body(const FakeService::Answers& a) {
  std::string json;
  switch (a.membership) {
    case FakeService::Outcome::success:
      json = R"({"ret":0,"msg":"OK","score":)" + a.score + R"(,"checkin_day":3,"level":"V2"})";
      break;
    case FakeService::Outcome::failure: json = R"({"ret":-10006,"msg":"Account Verify Error"})"; break;
    case FakeService::Outcome::unrecognised: json = R"({"ret":-1,"msg":"busy, try later"})"; break;
  }
  // Unwrapped JSON lets a test check that the program also reads the answer without the JSONP
  // wrapper.
  return a.membership_wrapped ? "JXOutputJson=(" + json + ")" : json;
}

// The page carries its words percent-encoded in places, as the program
// URL-decodes it before looking.
std::string mobile_body(const FakeService::Answers& a, const std::string& domain) {
  switch (a.mobile) {
    case FakeService::Outcome::success:
      return "<!DOCTYPE html><html><head><title>%E7%AD%BE%E5%88%B0</title>"
             "<link rel=\"canonical\" href=\"https://" +
             domain +
             "/x/bu/mobile_checkin\"></head>"
             "<body><div class=\"result\">%E7%AD%BE%E5%88%B0%E6%88%90%E5%8A%9F</div>"
             "<div class=\"growth\">%E6%88%90%E9%95%BF%E5%80%BC<span>    x" +
             a.growth_points + " </span></div></body></html>";
    case FakeService::Outcome::failure:
      return "<html><head><title>401 Unauthorized</title></head><body><h1>Unauthorized</h1></body></html>";
    case FakeService::Outcome::unrecognised: return "<html><body><p>busy</p></body></html>";
  }
  return {};
}

}  // namespace

const ServiceOrigins& build_origins() {
  // A function-local static is built once, on first call, from the compile-time macros.
  static const ServiceOrigins origins{CK_SESSION_REFRESH_ORIGIN, CK_MEMBERSHIP_TASK_ORIGIN, CK_MOBILE_CHECKIN_ORIGIN,
                                      CK_SERVICE_DOMAIN, CK_PUSH_ENDPOINT_BASE};
  return origins;
}

std::string fake_service_unavailable_reason() {
  const ServiceOrigins& o = build_origins();
  // service_domain is left out because it is a bare domain, not a URL, and names no port to listen
  // on.
  for (const std::string* url : {&o.session_refresh, &o.membership_task, &o.mobile_checkin, &o.push_endpoint_base}) {
    const Origin parsed = parse_origin(*url);
    // localhost: the Windows build's HTTPS origins, named as the test
    // certificate names them.
    if ((parsed.host != "127.0.0.1" && parsed.host != "localhost") || parsed.port <= 0)
      return "this build calls the real service (" + *url +
             "); the fake service needs origins on 127.0.0.1: run ./scripts/test.sh";
  }
  return {};
}

// The state behind FakeService, shared by the test thread and every server thread.
struct FakeService::Impl {
  struct Server {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<HostService> tls_front;  // Windows: TLS on `port`, relayed to `server`
  };

  // Declared before the four Origin members so it is already filled in when they are parsed from
  // it.
  ServiceOrigins origins = build_origins();
  Origin refresh = parse_origin(origins.session_refresh);
  Origin membership = parse_origin(origins.membership_task);
  Origin mobile = parse_origin(origins.mobile_checkin);
  Origin push = parse_origin(origins.push_endpoint_base);
  Options options;

  // Mutable so the const accessors can lock it.
  mutable std::mutex mutex;
  Answers answers;
  std::vector<ServiceRequest> requests;
  std::vector<Server> servers;
  std::string failure;

  // Several origins may share one port, so the exact path decides. For example, with a push base
  // "/push/", the path "/push/SCT12345.send" on the push port is push, while "/other" is unknown.
  Endpoint endpoint_of(int port, const std::string& path) const {
    if (port == refresh.port && path == "/user/auth_refresh") return Endpoint::session_refresh;
    if (port == membership.port && path == "/fcgi-bin/comm_cgi") return Endpoint::membership_task;
    if (port == mobile.port && path == "/x/bu/mobile_checkin") return Endpoint::mobile_checkin;
    const std::string base = push.path.empty() ? "/" : push.path;
    if (port == push.port && path.rfind(base, 0) == 0 && path.size() >= 5 &&
        path.compare(path.size() - 5, 5, ".send") == 0)
      return Endpoint::push;
    return Endpoint::unknown;
  }

  // Runs on a server thread. The request is recorded before any answer, including 503 and 404
  // ones, so tests see even the requests they made fail.
  void handle(int port, const httplib::Request& req, httplib::Response& res) {
    ServiceRequest record;
    const std::string& target = req.target;
    const std::size_t question = target.find('?');
    record.method = req.method;
    record.path = target.substr(0, question);
    record.query = question == std::string::npos ? "" : target.substr(question + 1);
    record.has_cookie = req.has_header("Cookie");
    record.cookie = req.get_header_value("Cookie");
    record.user_agent = req.get_header_value("User-Agent");
    record.headers.assign(req.headers.begin(), req.headers.end());
    record.endpoint = endpoint_of(port, record.path);
    Answers a;
    {
      std::lock_guard lock(mutex);
      requests.push_back(record);
      // The answers are copied under the lock so that a set_answers call during a delay cannot
      // change them mid-answer.
      a = answers;
    }
    const bool service = record.endpoint != Endpoint::push && record.endpoint != Endpoint::unknown;
    // Reached only when a service endpoint shares the push port, because the constructor starts
    // the service ports only when service_up is set.
    if (service && !options.service_up) {
      res.status = 503;
      res.set_content("", "text/plain");
      return;
    }
    switch (record.endpoint) {
      case Endpoint::session_refresh: res.set_content(refresh_body(a), "application/json; charset=utf-8"); break;
      case Endpoint::membership_task:
        // The request is already recorded, so a test can watch it arrive while the answer is held
        // back.
        std::this_thread::sleep_for(a.membership_delay);
        if (a.membership_2gib) {
          // Declares 2^31 bytes (2 << 30). Each call writes at most 64 KiB of '9' from one shared
          // buffer, so the offset does not matter and nothing of that size is ever held.
          res.set_content_provider(std::size_t{2} << 30, "application/javascript",
                                   [](std::size_t, std::size_t left, httplib::DataSink& sink) {
                                     static const std::string filler(64 * 1024, '9');
                                     return sink.write(filler.data(), std::min(left, filler.size()));
                                   });
          break;
        }
        res.set_content(membership_body(a), "application/javascript; charset=utf-8");
        break;
      case Endpoint::mobile_checkin:
        if (a.mobile == Outcome::failure) res.status = 401;
        res.set_content(mobile_body(a, origins.service_domain), "text/html");
        break;
      case Endpoint::push: res.set_content(R"({"code":0,"message":"sent"})", "application/json"); break;
      case Endpoint::unknown:
        res.status = 404;
        res.set_content("not found", "text/plain");
        break;
    }
  }

  // Origins sharing a port get one server; a second start for that port returns at once.
  void start(const Origin& where) {
    for (const Server& s : servers)
      if (s.port == where.port) return;
    Server s;
    s.port = where.port;
#ifdef _WIN32
    // The Windows server is always plain; for TLS origins a HostService front relays to it below.
    s.server = std::make_unique<httplib::Server>();
#else
    if (where.tls) {
      // trusted_certificate chooses between the two sets of test certificate files.
      const TlsFiles& files = options.trusted_certificate ? tls_files() : untrusted_tls_files();
      s.server = std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str());
    } else {
      s.server = std::make_unique<httplib::Server>();
    }
#endif
    const int port = where.port;
    // Captures this. The destructor stops and joins every server before impl_ is freed, so no
    // handler outlives Impl.
    auto handler = [this, port](const httplib::Request& req, httplib::Response& res) { handle(port, req, res); };
    s.server->Get(".*", handler);
    s.server->Post(".*", handler);
    s.server->Put(".*", handler);
    s.server->Delete(".*", handler);
    s.server->Options(".*", handler);
    // The TLS server writes an answer in pieces; without this each one
    // waits out the peer's delayed acknowledgement (40 ms on loopback).
    s.server->set_tcp_nodelay(true);
#ifdef _WIN32
    if (where.tls) {
      // The plain server takes any free port, and the front listens on the origin's port and
      // relays to it.
      const int plain = s.server->bind_to_any_port("127.0.0.1");
      s.tls_front = std::make_unique<HostService>("TLS " + std::to_string(plain) + " " + std::to_string(port) +
                                                  (options.trusted_certificate ? "" : " untrusted"));
      // On failure the Server is dropped unstarted, and its front's connection closes with it.
      if (plain <= 0 || !s.tls_front->ok()) {
        failure += "no TLS front on 127.0.0.1:" + std::to_string(port) + " from the Linux side; ";
        return;
      }
    } else if (!s.server->bind_to_port("127.0.0.1", port)) {
      failure += "cannot listen on 127.0.0.1:" + std::to_string(port) + " (another test or program holds it?); ";
      return;
    }
#else
    if (!s.server->is_valid() || !s.server->bind_to_port("127.0.0.1", port)) {
      failure += "cannot listen on 127.0.0.1:" + std::to_string(port) + " (another test or program holds it?); ";
      return;
    }
#endif
    httplib::Server* raw = s.server.get();
    // Moving s into servers keeps raw valid, because the unique_ptr moves and the server object
    // stays put.
    s.thread = std::thread([raw] { raw->listen_after_bind(); });
    // Waits at most 500 × 2 ms = 1 s for the listen loop, then carries on either way.
    for (int i = 0; i < 500 && !raw->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    servers.push_back(std::move(s));
  }
};

FakeService::FakeService() : FakeService(Options{}) {}

FakeService::FakeService(Options options) : impl_(std::make_unique<Impl>()) {
  impl_->options = options;
  // With non-loopback origins nothing is started, and running() reports the reason.
  if (std::string reason = fake_service_unavailable_reason(); !reason.empty()) {
    impl_->failure = reason;
    return;
  }
  impl_->start(impl_->push);
  if (options.service_up) {
    impl_->start(impl_->refresh);
    impl_->start(impl_->membership);
    impl_->start(impl_->mobile);
  }
}

FakeService::~FakeService() {
  // Stops every server before joining any, so no join waits on a server that has not yet been told
  // to stop.
  for (auto& s : impl_->servers) s.server->stop();
  for (auto& s : impl_->servers)
    if (s.thread.joinable()) s.thread.join();
}

bool FakeService::running() const { return impl_->failure.empty(); }
std::string FakeService::failure_reason() const { return impl_->failure; }

void FakeService::set_answers(const Answers& answers) {
  std::lock_guard lock(impl_->mutex);
  impl_->answers = answers;
}

FakeService::Answers FakeService::answers() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->answers;
}

std::vector<ServiceRequest> FakeService::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<ServiceRequest> FakeService::requests(Endpoint endpoint) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<ServiceRequest> out;
  for (const auto& r : impl_->requests)
    if (r.endpoint == endpoint) out.push_back(r);
  return out;
}

// Builds the filtered copy only to count it.
std::size_t FakeService::request_count(Endpoint endpoint) const { return requests(endpoint).size(); }

void FakeService::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

// Example: "a b" becomes "a%20b", and a byte 0xE7 becomes "%E7"; other ASCII, including '&' and
// '=', passes unchanged.
std::string on_the_wire(std::string_view utf8) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : utf8) {
    if (c == ' ' || c >= 0x80) {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void expect_one_daily_run(const std::vector<ServiceRequest>& requests, const RunStamp& stamp) {
  // ASSERT ends the function here, so the indexing below never runs on fewer than four requests.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].endpoint, Endpoint::session_refresh);
  EXPECT_EQ(requests[0].cookie, "a=1;vwz_vusession=OLD;vwz_vuserid=42;");
  // The last 14 characters are exactly "&g_vstk=f3a9c1", so the vstk must be the query's final
  // parameter.
  EXPECT_EQ(requests[0].query.substr(requests[0].query.size() - 14), "&g_vstk=f3a9c1") << requests[0].query;
  EXPECT_EQ(requests[1].endpoint, Endpoint::membership_task);
  EXPECT_EQ(requests[1].cookie, "a=1;vwz_vusession=NEW;vwz_vuserid=42;");
  EXPECT_EQ(requests[2].endpoint, Endpoint::mobile_checkin);
  EXPECT_EQ(requests[2].cookie, "vwz_vusession=NEW;vwz_vuserid=42;main_login=wz;");
  EXPECT_EQ(requests[3].endpoint, Endpoint::push);
  EXPECT_EQ(requests[3].path, "/push/SCT12345.send");
  const std::string& query = requests[3].query;
  const std::string before = "text=" + on_the_wire(stamp.before_digit);
  // Guarantees that the digit position checked next exists.
  ASSERT_GT(query.size(), before.size()) << query;
  EXPECT_EQ(query.substr(0, before.size()), before) << query;
  // The last digit of the seconds is the one part of the stamp that cannot be predicted, so any
  // digit is accepted.
  EXPECT_TRUE(query[before.size()] >= '0' && query[before.size()] <= '9') << query;
  EXPECT_EQ(query.substr(before.size() + 1),
            on_the_wire(stamp.after_digit + " 签到成功获得成长值：第一次：10第二次：5"))
      << query;
}

// Walks `at` forward one line at a time. Example: for a before_digit of size 7, an after_digit of
// " AM" and the word "ok", the line needs 7 + 1 + 7 bytes from at, and at then advances by 15.
void expect_run_lines(const std::string& bytes, std::size_t at, const std::vector<std::string>& words,
                      const RunStamp& stamp) {
  for (const std::string& w : words) {
    const std::string rest = stamp.after_digit + w + "\r\n";
    // Checked before the substr calls so that a short file fails cleanly instead of reading past
    // the end.
    ASSERT_GE(bytes.size(), at + stamp.before_digit.size() + 1 + rest.size()) << hex(bytes);
    EXPECT_EQ(bytes.substr(at, stamp.before_digit.size()), stamp.before_digit) << hex(bytes);
    at += stamp.before_digit.size();
    EXPECT_TRUE(bytes[at] >= '0' && bytes[at] <= '9') << hex(bytes);
    EXPECT_EQ(bytes.substr(at + 1, rest.size()), rest) << hex(bytes);
    at += 1 + rest.size();
  }
  // Trailing bytes after the last expected line also fail.
  EXPECT_EQ(at, bytes.size()) << hex(bytes);
}

}  // namespace ck::testing
