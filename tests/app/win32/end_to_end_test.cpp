// vipcheckin.exe of this build started in a folder of its own, with a
// settings file and an earlier result file beside it, under a clock
// (libfaketime, preloaded into the Wine process that runs it) a little before
// the lists' start-up time 0:0:0; the fake service on loopback stands in for
// the video service and the push service.
//
// A Windows process under Wine hands its children the Unix environment it
// was started with, not its own Windows one, so the program is started
// through the Unix `env`, which Wine runs like any program, with the clock's
// variables on its command line. The new Wine process joins this test's
// wineserver (same prefix and TMPDIR), so its window is found as any other.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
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
using testing::wait_until;

// A faked start under Wine takes 5 to 8 s on a quiet machine; half a minute
// leaves room for a loaded one.
constexpr char kFakeStart[] = "@2026-12-11 23:59:30";

// The run's stamp at midnight in the locale's pictures.
testing::RunStamp run_stamp() {
  if (testing::ansi_code_page() == 936) return {"2026/12/12 00:00:0", ""};
  return {"12/12/2026 12:00:0", " AM"};
}

std::wstring windows_path(const std::string& unix_path) {
  std::wstring path = L"Z:" + fs::path(unix_path).wstring();
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// The main window of any program of this build, with its process id.
HWND program_window(DWORD* pid) {
  HWND found = nullptr;
  ::EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        wchar_t name[64] = {};
        ::GetClassNameW(h, name, 64);
        if (std::wstring(name) != L"VipCheckinMainWindow" || !::IsWindowVisible(h)) return TRUE;
        *reinterpret_cast<HWND*>(l) = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  if (found) ::GetWindowThreadProcessId(found, pid);
  return found;
}

constexpr char kCookie[] = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";

// The program in a folder of its own beside a settings file written by hand
// the way a user might, with blanks around "=", and yesterday's result line,
// started under the faked clock; the fake service answers it.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
    if (!fs::exists(windows_path(CK_FAKETIME_LIBRARY)) || !fs::exists(windows_path(CK_UNIX_WINE)))
      GTEST_SKIP() << "libfaketime (Debian package faketime) or wine is not installed";
    ASSERT_TRUE(fs::exists(CK_PROGRAM_EXE)) << CK_PROGRAM_EXE;
    DWORD other = 0;
    ASSERT_EQ(program_window(&other), nullptr) << "another copy of the program is showing";
    ASSERT_TRUE(service_.running()) << service_.failure_reason();

    fs::create_directory(folder_);
    fs::copy_file(CK_PROGRAM_EXE, exe_);
    testing::write_whole_file(settings_, gbk(std::string("[【CK】]\r\nCK = ") + kCookie +
                                             "\r\n[【vstk】]\r\nvstk = f3a9c1\r\n"
                                             "[【Sever密钥】]\r\nSever密钥 = SCT12345\r\n"));
    testing::write_whole_file(results_, yesterday_);
  }
  void TearDown() override {
    if (process_) {
      ::TerminateProcess(process_, 9);
      ::CloseHandle(process_);
    }
  }

  // Starts the program and waits for its window.
  void start() {
    std::wstring command = L"env LD_PRELOAD=" + fs::path(CK_FAKETIME_LIBRARY).wstring() + L" \"FAKETIME=" +
                           fs::path(kFakeStart).wstring() + L"\" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 " +
                           fs::path(CK_UNIX_WINE).wstring() + L" \"" + exe_.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION launcher{};
    ASSERT_TRUE(::CreateProcessW(L"Z:\\usr\\bin\\env", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &launcher))
        << ::GetLastError();
    ::CloseHandle(launcher.hThread);
    ::CloseHandle(launcher.hProcess);

    DWORD pid = 0;
    ASSERT_TRUE(wait_until(60000, [&] { return (window_ = program_window(&pid)) != nullptr; })) << "no window";
    process_ = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    ASSERT_TRUE(process_) << ::GetLastError();
  }

  // The program's exit code once it has ended, within `ms`; STILL_ACTIVE
  // when it has not.
  DWORD exit_code_within(DWORD ms) {
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(process_, ms) == WAIT_OBJECT_0) ::GetExitCodeProcess(process_, &code);
    return code;
  }

  // The run at midnight as the fake service's default answers make it:
  // four requests, a line per outcome after yesterday's, and the settings
  // file rewritten with each line as key=value.
  void expect_the_whole_run() {
    testing::expect_one_daily_run(service_.requests(), run_stamp());
    // GBK, CR LF, appended: yesterday's line, then one line per outcome.
    const std::string lines = testing::read_whole_file(results_);
    ASSERT_EQ(lines.substr(0, yesterday_.size()), yesterday_) << hex(lines);
    testing::expect_run_lines(lines, yesterday_.size(), {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")},
                              run_stamp());
    EXPECT_EQ(testing::read_whole_file(settings_),
              gbk(std::string("[【CK】]\r\nCK=") + kCookie +
                  "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                  "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n[【定时时间】]\r\n时=0\r\n分=0\r\n秒=0\r\n"))
        << hex(testing::read_whole_file(settings_));
  }

  testing::FakeService service_;
  testing::TempDir tmp_;
  const fs::path folder_ = tmp_.path() / fs::path(u8"会员签到");
  const fs::path exe_ = folder_ / "vipcheckin.exe";
  const fs::path settings_ = folder_ / fs::path(u8"软件配置.ini");
  const fs::path results_ = folder_ / fs::path(u8"签到结果.txt");
  const std::string yesterday_ = gbk("2026/12/11 00:00:01 签到成功获得成长值：10\r\n");
  HWND window_ = nullptr;
  HANDLE process_ = nullptr;
};

TEST_F(EndToEnd, ProgramRunsAtMidnightUnderAFakedClock) {
  service_.set_answers({.score = "10", .growth_points = "5"});
  ASSERT_NO_FATAL_FAILURE(start());

  const bool pushed = wait_until(60000, [&] { return service_.request_count(Endpoint::push) > 0; });
  ::Sleep(1500);  // a second run would have started by now
  ::PostMessageW(window_, WM_CLOSE, 0, 0);
  const DWORD exit_code = exit_code_within(20000);
  ASSERT_TRUE(pushed) << "no notice within a minute of the window";
  EXPECT_EQ(exit_code, 0u);
  expect_the_whole_run();
}

// The window is closed as its close button closes it (WM_CLOSE, posted from
// another program) while the membership answer is held back: the run goes
// on to its end with the boxes as they were, so the settings file keeps the
// cookie, the vstk and the key and the notice carries the key; then the
// program ends.
TEST_F(EndToEnd, ClosingTheWindowDuringARunLosesNothing) {
  service_.set_answers({.score = "10", .growth_points = "5", .membership_delay = std::chrono::seconds(3)});
  ASSERT_NO_FATAL_FAILURE(start());

  ASSERT_TRUE(wait_until(60000, [&] { return service_.request_count(Endpoint::membership_task) > 0; }))
      << "no membership request within a minute of the window";
  ASSERT_TRUE(::PostMessageW(window_, WM_CLOSE, 0, 0));
  EXPECT_EQ(exit_code_within(30000), 0u);
  expect_the_whole_run();
}

}  // namespace
}  // namespace ck
