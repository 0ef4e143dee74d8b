// The program binary of this build, started in a folder of its own with a
// settings file beside it, under a clock (libfaketime) that reaches the
// lists' start-up time 0:0:0 a few seconds later; the fake service on
// loopback stands in for the video service and the push service.
//
// Closing the window during a run needs a window to close: that test runs
// the program on an X display of its own (Xvfb) and plays the window
// manager's part.
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/x_window.h"
#include "tests/support/fake_service.h"
#include "tests/support/program_run.h"
#include "tests/support/support.h"

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::Endpoint;
using testing::expect_run_lines;
using testing::faketime_library;
using testing::gbk;
using testing::hex;
using testing::Program;
using testing::wait_for;

#ifndef CK_PROGRAM_BINARY
#define CK_PROGRAM_BINARY ""
#endif

constexpr char kCookie[] = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";

// The settings file as a save rewrites it: each line as key=value.
std::string saved_settings() {
  return gbk(std::string("[【CK】]\r\nCK=") + kCookie +
             "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
             "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n[【定时时间】]\r\n时=0\r\n分=0\r\n秒=0\r\n");
}

// A folder of its own holding a copy of the program and a settings file
// written by hand the way a user might, with blanks around "=", readable by
// others (a save makes it owner-only).
struct ProgramFolder {
  explicit ProgramFolder(fs::path where) : folder(std::move(where)) {
    fs::create_directory(folder);
    fs::copy_file(CK_PROGRAM_BINARY, binary);
    testing::write_whole_file(settings,
                              gbk(std::string("[【CK】]\r\nCK = ") + kCookie +
                                  "\r\n[【vstk】]\r\nvstk = f3a9c1\r\n[【Sever密钥】]\r\nSever密钥 = SCT12345\r\n"));
    fs::permissions(settings,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  }
  fs::path folder;
  fs::path binary = folder / "vipcheckin";
  fs::path settings = folder / "软件配置.ini";
  fs::path results = folder / "签到结果.txt";
};

std::string why_not_runnable() {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) return reason;
  if (faketime_library().empty()) return "libfaketime is not installed (Debian package faketime)";
  return {};
}

TEST(EndToEnd, ProgramRunsAtMidnightAndQuitsOnSigterm) {
  if (std::string reason = why_not_runnable(); !reason.empty()) GTEST_SKIP() << reason;
  ASSERT_TRUE(fs::exists(CK_PROGRAM_BINARY)) << CK_PROGRAM_BINARY;

  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.score = "10", .growth_points = "5"});

  testing::TempDir tmp;
  const ProgramFolder at(tmp.path() / "会员签到");

  const fs::path log = tmp.path() / "program.log";
  Program program(at.binary, log);
  ASSERT_TRUE(program.started());
  const bool pushed =
      wait_for([&] { return service.request_count(Endpoint::push) > 0 || program.exited(); }, std::chrono::seconds(60));
  // One more second: a second run would have started by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int status = program.terminate(std::chrono::seconds(20));
  ASSERT_TRUE(pushed) << "no notice within a minute; the program said:\n" << testing::read_whole_file(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "; the program said:\n"
                                                             << testing::read_whole_file(log);

  testing::expect_one_daily_run(service.requests(), testing::kRunStamp);

  expect_run_lines(testing::read_whole_file(at.results),
                   {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")});

  EXPECT_EQ(testing::read_whole_file(at.settings), saved_settings()) << hex(testing::read_whole_file(at.settings));
  EXPECT_EQ(fs::status(at.settings).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// The window is closed as a window manager's close button closes it while
// the membership answer is held back: the run goes on to its end, the
// settings file holds what the boxes held, the notice carries the key, and
// the program ends by itself.
TEST(EndToEnd, ClosingTheWindowDuringARunLosesNothing) {
  if (std::string reason = why_not_runnable(); !reason.empty()) GTEST_SKIP() << reason;
  ASSERT_TRUE(fs::exists(CK_PROGRAM_BINARY)) << CK_PROGRAM_BINARY;
  testing::VirtualDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb cannot be started (Debian package xvfb)";
  testing::XDisplayClient x(display.name());
  ASSERT_TRUE(x.connected()) << display.name();

  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.score = "10", .growth_points = "5", .membership_delay = std::chrono::seconds(3)});

  testing::TempDir tmp;
  const ProgramFolder at(tmp.path() / "会员签到");
  const fs::path log = tmp.path() / "program.log";
  Program program(at.binary, log, testing::kFakeStart, {.display = display.name()});
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(
      wait_for([&] { return x.has_window_titled("会员每日签到") || program.exited(); }, std::chrono::seconds(30)) &&
      !program.exited())
      << "no window; the program said:\n"
      << testing::read_whole_file(log);

  ASSERT_TRUE(wait_for([&] { return service.request_count(Endpoint::membership_task) > 0 || program.exited(); },
                       std::chrono::seconds(60)))
      << "no membership request; the program said:\n"
      << testing::read_whole_file(log);
  ASSERT_TRUE(x.close_window_titled("会员每日签到"));
  const int status = program.wait(std::chrono::seconds(30));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "; the program said:\n"
                                                             << testing::read_whole_file(log);

  testing::expect_one_daily_run(service.requests(), testing::kRunStamp);
  EXPECT_EQ(testing::read_whole_file(at.settings), saved_settings()) << hex(testing::read_whole_file(at.settings));
  expect_run_lines(testing::read_whole_file(at.results),
                   {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")});
}

}  // namespace
}  // namespace ck
