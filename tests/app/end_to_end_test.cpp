// The program binary of this build, started in a folder of its own with a
// settings file beside it, under a clock (libfaketime) that reaches the
// lists' start-up time 0:0:0 a few seconds later; the fake service on
// loopback stands in for the video service and the push service.
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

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

TEST(EndToEnd, ProgramRunsAtMidnightAndQuitsOnSigterm) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  if (faketime_library().empty()) GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
  ASSERT_TRUE(fs::exists(CK_PROGRAM_BINARY)) << CK_PROGRAM_BINARY;

  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.score = "10", .growth_points = "5"});

  testing::TempDir tmp;
  const fs::path folder = tmp.path() / "会员签到";
  fs::create_directory(folder);
  const fs::path binary = folder / "vipcheckin";
  fs::copy_file(CK_PROGRAM_BINARY, binary);
  // Written by hand the way a user might, with blanks around "="; a save
  // rewrites each line as key=value and makes the file owner-only.
  const std::string cookie = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";
  const fs::path settings = folder / "软件配置.ini";
  testing::write_whole_file(settings, gbk("[【CK】]\r\nCK = " + cookie + "\r\n[【vstk】]\r\nvstk = f3a9c1\r\n"
                                          "[【Sever密钥】]\r\nSever密钥 = SCT12345\r\n"));
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);

  const fs::path log = tmp.path() / "program.log";
  Program program(binary, log);
  ASSERT_TRUE(program.started());
  const bool pushed = wait_for([&] { return service.request_count(Endpoint::push) > 0 || program.exited(); },
                               std::chrono::seconds(60));
  // One more second: a second run would have started by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int status = program.terminate(std::chrono::seconds(20));
  ASSERT_TRUE(pushed) << "no notice within a minute; the program said:\n" << testing::read_whole_file(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "wait status " << status << "; the program said:\n"
      << testing::read_whole_file(log);

  testing::expect_one_daily_run(service.requests(), testing::kRunStamp);

  expect_run_lines(testing::read_whole_file(folder / "签到结果.txt"),
                   {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")});

  EXPECT_EQ(testing::read_whole_file(settings), gbk("[【CK】]\r\nCK=" + cookie + "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                                                   "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n"))
      << hex(testing::read_whole_file(settings));
  EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace ck
