// `vipcheckin.exe --check-in-now` under Wine: the day's run once, no window,
// its log on standard output, against the fake service on loopback.
//
// It is started from the Unix side under a clock that libfaketime holds at
// a second just after midnight (as the end-to-end test starts the window),
// in a folder below Z:\tmp that both sides can name, by a shell that puts
// the program's output and exit code into files there.
#include <windows.h>

#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fake_service.h"
#include "tests/support/support.h"
#include "wait_until.h"

#ifndef CK_PROGRAM_EXE
#define CK_PROGRAM_EXE ""
#endif
#ifndef CK_FAKETIME_LIBRARY
#define CK_FAKETIME_LIBRARY ""
#endif
#ifndef CK_UNIX_WINE
#define CK_UNIX_WINE ""
#endif

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::Endpoint;
using testing::gbk;
using testing::hex;

// The stamp of a run at 2026/12/12 00:00:05 in the locale's pictures.
testing::RunStamp run_stamp() {
  if (testing::ansi_code_page() == 936) return {"2026/12/12 00:00:0", ""};
  return {"12/12/2026 12:00:0", " AM"};
}

std::string crlf_of(const std::string& text) {
  std::string crlf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) crlf += '\r';
    crlf += text[i];
  }
  return crlf;
}

TEST(CheckInNow, TheDaysRunWithoutAWindowExitsZero) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  const fs::path unix_tmp = L"Z:\\tmp";
  if (!fs::is_directory(unix_tmp) || !fs::exists(L"Z:\\bin\\sh") ||
      !fs::exists(L"Z:" + fs::path(CK_FAKETIME_LIBRARY).wstring()))
    GTEST_SKIP() << "not under Wine, or libfaketime (Debian package faketime) is not installed";
  ASSERT_TRUE(fs::exists(CK_PROGRAM_EXE)) << CK_PROGRAM_EXE;

  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();

  const std::string name = "ck-cin-" + std::to_string(std::random_device{}());
  const fs::path dir = unix_tmp / name;
  const fs::path folder = dir / "app";
  fs::create_directories(folder);
  fs::copy_file(CK_PROGRAM_EXE, folder / "vipcheckin.exe");
  const std::string cookie = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";
  const fs::path settings = folder / fs::path(u8"软件配置.ini");
  testing::write_whole_file(settings, gbk("[【CK】]\r\nCK=" + cookie +
                                          "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                                          "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n"
                                          "[【定时时间】]\r\n时=7\r\n分=30\r\n秒=15\r\n"));

  const std::string unix_dir = "/tmp/" + name;
  const std::string script = "cd " + unix_dir + "/app && env LD_PRELOAD=" + CK_FAKETIME_LIBRARY +
                             " FAKETIME='2026-12-12 00:00:05' FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 " +
                             CK_UNIX_WINE + " vipcheckin.exe --check-in-now >../out 2>../err; echo $? >../code.new" +
                             " && mv ../code.new ../code";
  std::wstring command = L"sh -c \"" + fs::path(script).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION shell{};
  ASSERT_TRUE(
      ::CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &shell))
      << ::GetLastError();
  ::CloseHandle(shell.hThread);
  ::CloseHandle(shell.hProcess);
  const bool ended = testing::wait_until(120000, [&] { return fs::exists(dir / "code"); });
  // The service notes a request once it has answered it.
  testing::wait_until(10000, [&] { return service.request_count(Endpoint::push) > 0; });
  const std::string out = testing::read_whole_file(dir / "out");
  const std::string err = testing::read_whole_file(dir / "err");
  const std::string code = testing::read_whole_file(dir / "code");
  const std::string results = testing::read_whole_file(folder / fs::path(u8"签到结果.txt"));
  const std::string saved = testing::read_whole_file(settings);
  std::error_code ec;
  fs::remove_all(dir, ec);
  ASSERT_TRUE(ended) << "no end within two minutes";

  EXPECT_EQ(code, "0\n") << out << err;
  testing::expect_one_daily_run(service.requests(), run_stamp());
  testing::expect_run_lines(results, 0, {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")}, run_stamp());
  // The log lines on standard output, as UTF-8 (a file, not a console).
  testing::expect_run_lines(crlf_of(out), 0, {" 签到成功获得成长值：10", " 签到成功获得成长值：5"}, run_stamp());
  // Saved after the membership's success with the chosen time as it was.
  EXPECT_EQ(saved, gbk("[【CK】]\r\nCK=" + cookie +
                       "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                       "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n[【定时时间】]\r\n时=7\r\n分=30\r\n秒=15\r\n"))
      << hex(saved);
}

}  // namespace
}  // namespace ck
