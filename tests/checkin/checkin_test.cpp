// The daily run against the fake service on loopback: what each request
// carries, how the answers are recorded, and the notice as it arrives.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "checkin/refresh.h"
#include "checkin/run.h"
#include "checkin/session_state.h"
#include "platform/clock.h"
#include "platform/com.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/seams/clock_seam.h"
#include "platform/seams/files_seam.h"
#include "platform/winhttp.h"
#include "tests/checkin/test_host.h"
#include "tests/support/fake_service.h"
#include "tests/support/support.h"

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::Endpoint;
using testing::FakeService;
using testing::gbk;
using testing::hex;
using testing::on_the_wire;

constexpr char kRefreshQuery[] =
    "vappid=73111083&vsecret=9c4e27d0b83a5f16e2d94c07a8b3f5e1d60c92a7b4e8f3d5&type=wz&g_tk=&g_vstk=";
constexpr char kRefreshUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/47.0.2526.80 "
    "Safari/537.36 Core/1.47.277.400 WZBrowser/9.4.7658.400";
// The fake clock's time, as every time stamp of the run reads.
// Stamps follow the user's locale: "yyyy/MM/dd H:mm:ss" in our Linux layer,
// "yyyy/MM/dd HH:mm:ss" in Wine's Chinese (PRC) locale (code page 936) and
// "M/d/yyyy h:mm:ss tt" in its English (US) one (code page 1252).
#ifdef _WIN32
const std::string kStamp = testing::ansi_code_page() == 936 ? "2026/12/11 08:30:00" : "12/11/2026 8:30:00 AM";
#else
const std::string kStamp = "2026/12/11 8:30:00";
#endif

std::string percent(unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  return {'%', digits[c >> 4], digits[c & 15]};
}

// Every byte escaped, as the membership failure's notice text is.
std::string every_byte_escaped(std::string_view utf8) {
  std::string out;
  for (unsigned char c : utf8) out += percent(c);
  return out;
}

class CheckInRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    start_service({});
    session_state() = {};
    fs::create_directory(folder_);
    host_.cookie = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";
    host_.vstk = "f3a9c1";
    host_.server_key = "SCT12345";
    com_depth_ = platform::com_init_depth();
  }
  void TearDown() override {
    if (!service_) return;
    EXPECT_EQ(platform::com_init_depth(), com_depth_);
    EXPECT_EQ(platform::ComObject::live_count(), 0);
    EXPECT_EQ(platform::winhttp_open_handles(), 0);
  }

  void start_service(FakeService::Options options) {
    service_.reset();
    service_ = std::make_unique<FakeService>(options);
    ASSERT_TRUE(service_->running()) << service_->failure_reason();
  }
  void answer(const FakeService::Answers& answers) { service_->set_answers(answers); }

  testing::ServiceRequest only(Endpoint endpoint) const {
    const auto requests = service_->requests(endpoint);
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? testing::ServiceRequest{} : requests.front();
  }
  fs::path result_file() const { return folder_ / u8"签到结果.txt"; }
  std::string result_bytes() const { return testing::read_whole_file(result_file()); }

  static double at(int year, int month, int day, int hour, int minute, int second) {
    return platform::system_time_to_variant_time(
               {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second})
        .value();
  }

  testing::TempDir tmp_;
  fs::path folder_ = tmp_.path() / u8"签到 程序";
  platform::ScopedProgramDirectory program_directory_{platform::path_text(folder_)};
  platform::ScopedFakeClock clock_{at(2026, 12, 11, 8, 30, 0)};
  std::unique_ptr<FakeService> service_;
  testing::TestHost host_;
  int com_depth_ = 0;
};

TEST_F(CheckInRunTest, RequestsCarryTheirCookiesInOrder) {
  struct Case {
    const char* what;
    std::string cookie;
    bool refresh_has_session;
    std::string session_utf8;
    std::string membership_cookie;  // GBK, as it must arrive
    std::string mobile_cookie;
    std::string user_id;
  };
  const Case cases[] = {
      {"fresh session in place of the old", "a=1;vwz_vusession=OLD;vwz_vuserid=42;", true, "NEW",
       "a=1;vwz_vusession=NEW;vwz_vuserid=42;", "vwz_vusession=NEW;vwz_vuserid=42;main_login=wz;", "42"},
      {"vusession last without ';' stays", "a=1;vwz_vuserid=42;vwz_vusession=OLD", true, "NEW",
       "a=1;vwz_vuserid=42;vwz_vusession=OLD", "vwz_vusession=NEW;vwz_vuserid=42;main_login=wz;", "42"},
      {"failed refresh blanks the session", "a=1;vwz_vusession=OLD;vwz_vuserid=42;", false, "",
       "a=1;vwz_vusession=;vwz_vuserid=42;", "vwz_vusession=;vwz_vuserid=42;main_login=wz;", "42"},
      {"every occurrence is replaced", "vwz_vusession=OLD;vqq_vusession=OLD;vwz_vuserid=7;", true, "NEW",
       "vwz_vusession=NEW;vqq_vusession=NEW;vwz_vuserid=7;", "vwz_vusession=NEW;vwz_vuserid=7;main_login=wz;", "7"},
      {"no user id", "vwz_vusession=OLD;", true, "NEW", "vwz_vusession=NEW;",
       "vwz_vusession=NEW;vwz_vuserid=;main_login=wz;", ""},
      {"UTF-8 session converted to GBK", "vwz_vusession=OLD;vwz_vuserid=42;", true, "会话NEW",
       gbk("vwz_vusession=会话NEW;vwz_vuserid=42;"), gbk("vwz_vusession=会话NEW;vwz_vuserid=42;main_login=wz;"), "42"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service_->clear_requests();
    host_.cookie = c.cookie;
    answer({.refresh_has_session = c.refresh_has_session, .session = c.session_utf8});

    refresh_session(host_);

    const auto requests = service_->requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].endpoint, Endpoint::session_refresh);
    EXPECT_EQ(requests[1].endpoint, Endpoint::membership_task);
    EXPECT_EQ(requests[2].endpoint, Endpoint::mobile_checkin);
    EXPECT_EQ(requests[3].endpoint, Endpoint::push);
    EXPECT_EQ(requests[0].cookie, c.cookie) << hex(requests[0].cookie);
    // Measured under Wine 8: WinHttp puts header text beyond ASCII on the
    // wire as UTF-8; the documentation does not say which bytes Windows
    // sends, so the GBK bytes of such a cookie are checked off Wine only.
    const bool ascii = std::none_of(c.membership_cookie.begin(), c.membership_cookie.end(),
                                    [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
    if (ascii || !ck::testing::under_wine()) {
      EXPECT_EQ(requests[1].cookie, c.membership_cookie) << hex(requests[1].cookie);
      EXPECT_EQ(requests[2].cookie, c.mobile_cookie) << hex(requests[2].cookie);
    }
    EXPECT_FALSE(requests[3].has_cookie);
    EXPECT_EQ(session_state().session, gbk(c.session_utf8)) << hex(session_state().session);
    EXPECT_EQ(session_state().user_id, c.user_id);
  }
}

TEST_F(CheckInRunTest, RequestLinesOfTheRun) {
  for (const char* vstk : {"", "f3a9c1-Z_8"}) {
    SCOPED_TRACE(vstk);
    service_->clear_requests();
    host_.vstk = vstk;
    refresh_session(host_);

    const auto refresh = only(Endpoint::session_refresh);
    EXPECT_EQ(refresh.method, "POST");
    EXPECT_EQ(refresh.path, "/user/auth_refresh");
    EXPECT_EQ(refresh.query, std::string(kRefreshQuery) + vstk);
    EXPECT_EQ(refresh.user_agent, kRefreshUserAgent);
    const auto membership = only(Endpoint::membership_task);
    EXPECT_EQ(membership.method, "GET");
    EXPECT_EQ(membership.path, "/fcgi-bin/comm_cgi");
    EXPECT_EQ(membership.query, "name=hierarchical_task_system&cmd=2&_=");
    const auto mobile = only(Endpoint::mobile_checkin);
    EXPECT_EQ(mobile.method, "GET");
    EXPECT_EQ(mobile.path, "/x/bu/mobile_checkin");
    EXPECT_EQ(mobile.query, "");
    EXPECT_EQ(only(Endpoint::push).method, "GET");
  }
}

TEST_F(CheckInRunTest, BothSucceedTwice) {
  answer({.score = "10", .growth_points = "5"});
  const Text line1 = gbk(kStamp + " 签到成功获得成长值：10\r\n");
  const Text line2 = gbk(kStamp + " 签到成功获得成长值：5\r\n");

  refresh_session(host_);

  EXPECT_EQ(host_.log, line1 + line2) << hex(host_.log);
  EXPECT_EQ(result_bytes(), line1 + line2) << hex(result_bytes());
  EXPECT_EQ(host_.status_parts[3], "2");
  ASSERT_EQ(host_.saves.size(), 1u);
  EXPECT_EQ(host_.saves[0].cookie, host_.cookie);
  EXPECT_EQ(only(Endpoint::push).path, "/push/SCT12345.send");
  EXPECT_EQ(only(Endpoint::push).query, "text=" + on_the_wire(kStamp + " 签到成功获得成长值：第一次：10第二次：5"));

  // The next run appends to the file it finds and counts on.
  refresh_session(host_);
  EXPECT_EQ(result_bytes(), line1 + line2 + line1 + line2) << hex(result_bytes());
  EXPECT_EQ(host_.log, line1 + line2 + line1 + line2);
  EXPECT_EQ(host_.status_parts[3], "4");
  EXPECT_EQ(host_.saves.size(), 2u);
}

// A save that fails says so in one log line after the success line; the
// outcome is recorded, counted and pushed all the same.
TEST_F(CheckInRunTest, AFailedSaveIsLoggedAndTheRunGoesOn) {
  host_.saving_fails = true;
  answer({.score = "10", .growth_points = "5"});
  const Text line1 = gbk(kStamp + " 签到成功获得成长值：10\r\n");
  const Text line2 = gbk(kStamp + " 签到成功获得成长值：5\r\n");

  refresh_session(host_);

  EXPECT_EQ(host_.log, line1 + gbk(kStamp + " 配置保存失败，请检查软件配置.ini是否只读或被其他程序占用\r\n") + line2)
      << hex(host_.log);
  EXPECT_EQ(result_bytes(), line1 + line2) << hex(result_bytes());
  EXPECT_EQ(host_.status_parts[3], "2");
  EXPECT_EQ(only(Endpoint::push).query, "text=" + on_the_wire(kStamp + " 签到成功获得成长值：第一次：10第二次：5"));
}

TEST_F(CheckInRunTest, BothFail) {
  answer({.membership = FakeService::Outcome::failure, .mobile = FakeService::Outcome::failure});
  host_.status_parts[3] = "3";
  const Text line = gbk(kStamp + " cookie错误或已失效\r\n");

  refresh_session(host_);

  EXPECT_EQ(host_.log, line + line) << hex(host_.log);
  EXPECT_EQ(result_bytes(), line + line) << hex(result_bytes());
  EXPECT_EQ(host_.status_parts[3], "3");
  EXPECT_TRUE(host_.saves.empty());
  // The membership text comes escaped byte by byte (so the exchange leaves
  // it alone); the mobile text is escaped by the exchange.
  EXPECT_EQ(only(Endpoint::push).query, "text=" + on_the_wire(kStamp) +
                                            every_byte_escaped(kStamp + " cookie错误或已失效") +
                                            on_the_wire(" cookie错误或已失效"));
}

TEST_F(CheckInRunTest, ServiceDownStillSendsTheNotice) {
  start_service({.service_up = false});
  host_.status_parts[3] = "1";
  session_state().session = "FROM-AN-EARLIER-RUN";

  refresh_session(host_);

  EXPECT_EQ(session_state().session, "");
  EXPECT_EQ(host_.log, "");
  EXPECT_FALSE(fs::exists(result_file()));
  EXPECT_EQ(host_.status_parts[3], "1");
  EXPECT_TRUE(host_.saves.empty());
  const auto push = only(Endpoint::push);
  EXPECT_EQ(push.path, "/push/SCT12345.send");
  EXPECT_EQ(push.query, "text=" + on_the_wire(kStamp));
}

// A service whose certificate does not check out receives no cookie, no
// vstk and no key: each HTTPS request of the run leaves one log line naming
// it and why, and nothing in the result file. The mobile check-in, plain
// HTTP, still goes out.
TEST_F(CheckInRunTest, AnUntrustedServiceReceivesNoSecret) {
  start_service({.trusted_certificate = false});
  host_.status_parts[3] = "1";

  refresh_session(host_);

  const auto requests = service_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].endpoint, Endpoint::mobile_checkin);
  EXPECT_EQ(requests[0].cookie, "vwz_vusession=;vwz_vuserid=42;main_login=wz;");
  const std::string not_sent = "请求未发出：服务器证书未通过验证（711 发送请求失败!）\r\n";
  const Text mobile_line = gbk(kStamp + " 签到成功获得成长值：5\r\n");
  EXPECT_EQ(host_.log, gbk(kStamp + " 会话刷新" + not_sent) + gbk(kStamp + " 会员签到" + not_sent) + mobile_line +
                           gbk(kStamp + " 推送通知" + not_sent))
      << hex(host_.log);
  EXPECT_EQ(result_bytes(), mobile_line) << hex(result_bytes());
  EXPECT_EQ(host_.status_parts[3], "2");
  EXPECT_TRUE(host_.saves.empty());
}

// The settings file's switch brings the ignore flags back, and every run
// says so first.
TEST_F(CheckInRunTest, TheSwitchTakesAnUntrustedServiceAndEveryRunSaysSo) {
  start_service({.trusted_certificate = false});
  host_.certificate_check_off = true;
  const Text off =
      gbk(kStamp +
          " 证书检查已关闭（软件配置.ini 中 忽略证书错误=1）：本次不核对服务器证书，cookie 可能落入冒充者之手\r\n");
  Text run = off;
  // Measured under Wine 8: the request object answers E_NOTIMPL to the
  // ignore flags (Option 4), so there the refresh is still refused.
  if (testing::under_wine()) run += gbk(kStamp + " 会话刷新请求未发出：服务器证书未通过验证（711 发送请求失败!）\r\n");
  run += gbk(kStamp + " 签到成功获得成长值：10\r\n" + kStamp + " 签到成功获得成长值：5\r\n");

  refresh_session(host_);
  refresh_session(host_);

  EXPECT_EQ(host_.log, run + run) << hex(host_.log);
  EXPECT_EQ(service_->request_count(Endpoint::session_refresh), testing::under_wine() ? 0u : 2u);
  EXPECT_EQ(service_->request_count(Endpoint::membership_task), 2u);
  EXPECT_EQ(service_->request_count(Endpoint::push), 2u);

  // Switched off again, the next run checks.
  host_.certificate_check_off = false;
  service_->clear_requests();
  refresh_session(host_);
  EXPECT_EQ(service_->requests().size(), 1u);
}

TEST_F(CheckInRunTest, MembershipAnswerWithoutWrapperIsNotRecognised) {
  answer({.membership_wrapped = false, .growth_points = "5"});
  host_.server_key = "";

  refresh_session(host_);

  const Text line2 = gbk(kStamp + " 签到成功获得成长值：5\r\n");
  EXPECT_EQ(host_.log, line2) << hex(host_.log);
  EXPECT_EQ(result_bytes(), line2) << hex(result_bytes());
  EXPECT_EQ(host_.status_parts[3], "1");
  EXPECT_TRUE(host_.saves.empty());
  // An empty key: the base is followed directly by ".send".
  const auto push = only(Endpoint::push);
  EXPECT_EQ(push.path, "/push/.send");
  EXPECT_EQ(push.query, "text=" + on_the_wire(kStamp + "第二次：5"));
}

TEST_F(CheckInRunTest, GrowthPointsAreTrimmed) {
  answer({.growth_points = "\xe3\x80\x80 12 "});  // a full-width space, blanks
  refresh_session(host_);
  EXPECT_EQ(host_.log.substr(host_.log.size() - 4), "12\r\n") << hex(host_.log);
}

// Values cut from the answers are the network's words: none of them puts a
// header line of its own on the wire, a parameter into the push URL, or a
// line break into the log box or the result file.
TEST_F(CheckInRunTest, AnswerValuesStayInTheirPlace) {
  struct Case {
    const char* what;
    FakeService::Answers answers;
    bool check_ins_sent;             // the two check-in requests reached the service
    std::vector<std::string> words;  // each line of the run after its stamp (UTF-8)
    std::string push_after_stamp;    // the push query after "text=" and the stamp, as it arrives
  };
  const Case cases[] = {
      // A session that cannot go on one Cookie line is refused with its
      // request: neither check-in is sent, nothing is recorded.
      {"a session holding CR LF and a header line", {.session = "NEW\r\nX-Forged: 1"}, false, {}, ""},
      {"a session holding a lone LF", {.session = "NEW\nX-Forged: 1"}, false, {}, ""},
      {"a score of 1&x=2#y",
       {.score = "1&x=2#y"},
       true,
       {" 签到成功获得成长值：1&x=2#y", " 签到成功获得成长值：5"},
       on_the_wire(" 签到成功获得成长值：第一次：") + "1%26x=2%23y" + on_the_wire("第二次：5")},
      {"a score holding a line break and a forged line",
       {.score = "1\r\n" + kStamp + " forged 999"},
       true,
       {" 签到成功获得成长值：1" + kStamp + " forged 999", " 签到成功获得成长值：5"},
       on_the_wire(" 签到成功获得成长值：第一次：1") + "%0D%0A" + on_the_wire(kStamp + " forged 999第二次：5")},
      // The page is URL-decoded first: the growth points read "5\r\n%+1".
      {"growth points holding a line break, a % and a +",
       {.growth_points = "5%0D%0A%25+1"},
       true,
       {" 签到成功获得成长值：10", " 签到成功获得成长值：5%+1"},
       on_the_wire(" 签到成功获得成长值：第一次：10第二次：5") + "%0D%0A%25%2B1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service_->clear_requests();
    host_.log.clear();
    std::error_code ignored;
    fs::remove(result_file(), ignored);
    answer(c.answers);

    refresh_session(host_);

    const auto requests = service_->requests();
    EXPECT_EQ(service_->request_count(Endpoint::membership_task), c.check_ins_sent ? 1u : 0u);
    EXPECT_EQ(service_->request_count(Endpoint::mobile_checkin), c.check_ins_sent ? 1u : 0u);
    for (const auto& r : requests) {
      for (const auto& [name, value] : r.headers) EXPECT_NE(name, "X-Forged") << value;
      EXPECT_EQ(r.cookie.find_first_of("\r\n"), std::string::npos) << hex(r.cookie);
    }
    EXPECT_EQ(only(Endpoint::push).query, "text=" + on_the_wire(kStamp) + c.push_after_stamp);
    std::string lines;
    for (const std::string& w : c.words) lines += gbk(kStamp + w + "\r\n");
    EXPECT_EQ(host_.log, lines) << hex(host_.log);
    if (c.words.empty()) {
      EXPECT_FALSE(fs::exists(result_file()));
    } else {
      EXPECT_EQ(result_bytes(), lines) << hex(result_bytes());
    }
  }
}

// A membership answer of 2 GiB ends at the run's 1 MiB ceiling, at once and
// without taking the memory; the rest of the run goes on.
TEST_F(CheckInRunTest, AMembershipAnswerOf2GiBEndsAtTheCeiling) {
  answer({.membership_2gib = true});
  const auto start = std::chrono::steady_clock::now();

  refresh_session(host_);

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 30.0) << "well within the 60 s ceiling of time";
  EXPECT_EQ(service_->request_count(Endpoint::membership_task), 1u);
  EXPECT_EQ(host_.log, gbk(kStamp + " 签到成功获得成长值：5\r\n")) << hex(host_.log);
  EXPECT_TRUE(host_.saves.empty());
  EXPECT_EQ(only(Endpoint::push).query, "text=" + on_the_wire(kStamp + "第二次：5"));
  const std::size_t peak = testing::peak_resident_bytes();
  EXPECT_GT(peak, 0u);
  EXPECT_LT(peak, std::size_t{200} << 20) << "peak resident bytes " << peak;
}

// The result file is only ever appended to: what it held stays byte for
// byte, a zero byte and a last line without CR LF included.
TEST_F(CheckInRunTest, ResultFileKeepsEveryEarlierByte) {
  const std::string earlier = std::string("2026/12/10 8:30:00 ok\r\n") + '\0' + "after zero\r\nno line end";
  testing::write_whole_file(result_file(), earlier);
  answer({.membership = FakeService::Outcome::unrecognised, .mobile = FakeService::Outcome::failure});

  refresh_session(host_);

  EXPECT_EQ(result_bytes(), earlier + gbk(kStamp + " cookie错误或已失效\r\n")) << hex(result_bytes());
}

TEST(AppendResultLine, CreatesThenAppends) {
  testing::TempDir tmp;
  platform::ScopedProgramDirectory directory(platform::path_text(tmp.path()));
  EXPECT_EQ(result_path(), platform::path_text(tmp.path()) + gbk("\\签到结果.txt"));
  const Text a = gbk("第一行\r\n");
  const Text b = gbk("第二行\r\n");
  append_result_line(a);
  EXPECT_EQ(testing::read_whole_file(tmp.path() / u8"签到结果.txt"), a);
  append_result_line(b);
  EXPECT_EQ(testing::read_whole_file(tmp.path() / u8"签到结果.txt"), a + b);
}

TEST(TrimBlanks, RemovesSpacesAtBothEndsOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"  5 ", "5"},
      {"1 2", "1 2"},
      {"\xA1\xA1 7\xA1\xA1", "7"},       // full-width spaces
      {"\t7\t", "\t7\t"},                // only spaces count
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},  // A1 as a trail byte is no space
  };
  for (const Case& c : cases) EXPECT_EQ(trim_blanks(c.in), c.out) << hex(c.in);
}

}  // namespace
}  // namespace ck
