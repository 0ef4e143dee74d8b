// `vipcheckin --check-in-now`: the program binary of this build run once
// without a window, from a folder of its own with a settings file beside
// it, with no display at all (DISPLAY and QT_QPA_PLATFORM unset), against
// the fake service on loopback; and the other arguments it takes.
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fake_service.h"
#include "tests/support/program_run.h"
#include "tests/support/support.h"

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::Endpoint;
using testing::FakeService;
using testing::gbk;
using testing::hex;
using testing::Program;

#ifndef CK_PROGRAM_BINARY
#define CK_PROGRAM_BINARY ""
#endif

// Just after midnight, so the run's stamps read as the window's at midnight.
constexpr char kRunStart[] = "@2026-12-12 00:00:00";
const std::string kCookie = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - status; }

// The log lines of standard output, UTF-8 with LF, as the CR LF lines the
// run stamps are compared in.
std::string with_crlf(const std::string& lf) {
  std::string crlf;
  for (char c : lf) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
}

class CheckInNowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed";
    ASSERT_TRUE(fs::exists(CK_PROGRAM_BINARY)) << CK_PROGRAM_BINARY;
    fs::create_directory(folder_);
    fs::copy_file(CK_PROGRAM_BINARY, binary_);
  }

  void write_settings(const std::string& cookie) {
    testing::write_whole_file(settings_, gbk("[【CK】]\r\nCK = " + cookie +
                                             "\r\n[【vstk】]\r\nvstk = f3a9c1\r\n"
                                             "[【Sever密钥】]\r\nSever密钥 = SCT12345\r\n"
                                             "[【定时时间】]\r\n时 = 7\r\n分 = 30\r\n秒 = 15\r\n"));
  }

  // Runs the program with `arguments` to its end: its exit code.
  int run(std::vector<std::string> arguments) {
    Program program(binary_, out_, kRunStart,
                    {.arguments = std::move(arguments), .without_display = true, .error_log = err_});
    EXPECT_TRUE(program.started());
    const int status = program.wait(std::chrono::seconds(60));
    return exit_code_of(status);
  }
  std::string out() const { return testing::read_whole_file(out_); }
  std::string err() const { return testing::read_whole_file(err_); }

  testing::TempDir tmp_;
  fs::path folder_ = tmp_.path() / "会员签到";
  fs::path binary_ = folder_ / "vipcheckin";
  fs::path settings_ = folder_ / "软件配置.ini";
  fs::path results_ = folder_ / "签到结果.txt";
  fs::path out_ = tmp_.path() / "stdout";
  fs::path err_ = tmp_.path() / "stderr";
};

TEST_F(CheckInNowTest, BothCheckInsWithoutADisplayExitZero) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  write_settings(kCookie);

  ASSERT_EQ(run({"--check-in-now"}), 0) << out() << err();

  testing::expect_one_daily_run(service.requests(), testing::kRunStamp);
  testing::expect_run_lines(testing::read_whole_file(results_),
                            {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")});
  testing::expect_run_lines(with_crlf(out()), {" 签到成功获得成长值：10", " 签到成功获得成长值：5"});
  EXPECT_EQ(err(), "");
  // Saved after the membership's success, as the window saves it, the
  // chosen time kept as it was read.
  EXPECT_EQ(testing::read_whole_file(settings_), gbk("[【CK】]\r\nCK=" + kCookie +
                                                     "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                                                     "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n"
                                                     "[【定时时间】]\r\n时=7\r\n分=30\r\n秒=15\r\n"))
      << hex(testing::read_whole_file(settings_));
}

TEST_F(CheckInNowTest, AnExpiredCookieExitsOne) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.membership = FakeService::Outcome::failure, .mobile = FakeService::Outcome::failure});
  write_settings(kCookie);

  ASSERT_EQ(run({"--check-in-now"}), 1) << out() << err();

  EXPECT_EQ(service.requests().size(), 4u);
  testing::expect_run_lines(testing::read_whole_file(results_),
                            {gbk(" cookie错误或已失效"), gbk(" cookie错误或已失效")});
  testing::expect_run_lines(with_crlf(out()), {" cookie错误或已失效", " cookie错误或已失效"});
  // Not saved: no membership success.
  EXPECT_EQ(testing::read_whole_file(settings_).find("CK=a"), std::string::npos);
}

TEST_F(CheckInNowTest, AResultFileThatCannotBeWrittenIsNamedAndTheRunGoesOn) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  write_settings(kCookie);
  fs::create_directory(results_);  // a folder where the file should be

  EXPECT_EQ(run({"--check-in-now"}), 0) << out();
  EXPECT_EQ(err(), "无法写入签到结果.txt：请把程序放到本用户可以写入的文件夹里\n");
  EXPECT_EQ(service.requests().size(), 4u);
  testing::expect_run_lines(with_crlf(out()), {" 签到成功获得成长值：10", " 签到成功获得成长值：5"});
}

TEST_F(CheckInNowTest, WhatKeepsItFromRunningExitsTwoWithoutARequest) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  struct Case {
    const char* what;
    const char* cookie;  // nullptr: no settings file
    const char* said;
  };
  const Case cases[] = {
      {"no settings file", nullptr,
       "程序旁边没有软件配置.ini：请先在窗口里填好 ck 和 vstk 签到一次（成功后会保存），或照说明手写这个文件\n"},
      {"an empty cookie", "", "ck 框是空的，签到不会成功：请把浏览器里已登录账号的 cookie 粘贴到 ck 框\n"},
      {"a cookie of blanks", "   ", "ck 框是空的，签到不会成功：请把浏览器里已登录账号的 cookie 粘贴到 ck 框\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(settings_);
    if (c.cookie) write_settings(c.cookie);
    EXPECT_EQ(run({"--check-in-now"}), 2) << out();
    EXPECT_EQ(err(), c.said);
    EXPECT_EQ(out(), "");
    EXPECT_EQ(service.requests().size(), 0u);
    EXPECT_FALSE(fs::exists(results_));
  }
}

TEST_F(CheckInNowTest, AnotherCopyInTheFolderExitsTwoWithoutARequest) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  write_settings(kCookie);
  // The window, at noon: far from its chosen second.
  Program window(binary_, tmp_.path() / "window.log", "@2026-12-11 12:00:00");
  ASSERT_TRUE(window.started());
  // It holds the folder once its socket is there (this test's network
  // namespace holds no other).
  ASSERT_TRUE(testing::wait_for(
      [] {
        std::ifstream sockets("/proc/net/unix");
        return std::string(std::istreambuf_iterator<char>(sockets), {}).find("@/vipcheckin-") != std::string::npos;
      },
      std::chrono::seconds(30)));

  EXPECT_EQ(run({"--check-in-now"}), 2) << out();
  EXPECT_EQ(err(), "这个文件夹的程序已在运行，会按时签到：请先关闭它的窗口，再用 --check-in-now\n");
  EXPECT_EQ(service.requests().size(), 0u);
  EXPECT_FALSE(fs::exists(results_));
  EXPECT_TRUE(window.terminate(std::chrono::seconds(20)) == 0);
}

TEST_F(CheckInNowTest, HelpVersionAndUnknownArguments) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out(), "vipcheckin 1.0.0\n");
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(out().rfind("Usage: vipcheckin [--check-in-now | --help | --version]\n", 0), 0u) << out();
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--check-in"}, {"--check-in-now", "--check-in-now"}, {"-platform", "xcb"}}) {
    SCOPED_TRACE(bad[0]);
    EXPECT_EQ(run(bad), 2);
    EXPECT_EQ(out(), "");
    EXPECT_NE(err().find("Usage: vipcheckin [--check-in-now | --help | --version]\n"), std::string::npos) << err();
  }
  EXPECT_FALSE(fs::exists(settings_));
}

}  // namespace
}  // namespace ck
