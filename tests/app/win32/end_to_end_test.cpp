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
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fake_service.h"
#include "tests/support/support.h"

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

constexpr char kFakeStart[] = "@2026-12-11 23:59:40";  // a faked start under Wine takes 5 to 8 s

// The run's stamp at midnight in the locale's pictures, up to the last
// digit of the seconds, and what follows that digit.
struct Stamp {
  std::string before_digit, after_digit;
};
Stamp run_stamp() {
  if (testing::ansi_code_page() == 936) return {"2026/12/12 00:00:0", ""};
  return {"12/12/2026 12:00:0", " AM"};
}

// Blanks and non-ASCII bytes as %XX, as the push request carries its text.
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

template <class Done>
bool wait_until(DWORD ms, Done done) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  while (!done()) {
    if (::GetTickCount64() > end) return false;
    ::Sleep(50);
  }
  return true;
}

TEST(EndToEnd, ProgramRunsAtMidnightUnderAFakedClock) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  if (!fs::exists(windows_path(CK_FAKETIME_LIBRARY)) || !fs::exists(windows_path(CK_UNIX_WINE)))
    GTEST_SKIP() << "libfaketime (Debian package faketime) or wine is not installed";
  ASSERT_TRUE(fs::exists(CK_PROGRAM_EXE)) << CK_PROGRAM_EXE;
  DWORD other = 0;
  ASSERT_EQ(program_window(&other), nullptr) << "another copy of the program is showing";

  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.score = "10", .growth_points = "5"});

  testing::TempDir tmp;
  const fs::path folder = tmp.path() / fs::path(u8"会员签到");
  fs::create_directory(folder);
  const fs::path exe = folder / "vipcheckin.exe";
  fs::copy_file(CK_PROGRAM_EXE, exe);
  // Written by hand the way a user might, with blanks around "="; the save
  // after the membership's success rewrites each line as key=value.
  const std::string cookie = "a=1;vwz_vusession=OLD;vwz_vuserid=42;";
  const fs::path settings = folder / fs::path(u8"软件配置.ini");
  testing::write_whole_file(settings, gbk("[【CK】]\r\nCK = " + cookie + "\r\n[【vstk】]\r\nvstk = f3a9c1\r\n"
                                          "[【Sever密钥】]\r\nSever密钥 = SCT12345\r\n"));
  // Yesterday's outcome stays; today's lines go after it.
  const fs::path results = folder / fs::path(u8"签到结果.txt");
  const std::string yesterday = gbk("2026/12/11 00:00:01 签到成功获得成长值：10\r\n");
  testing::write_whole_file(results, yesterday);

  std::wstring command = L"env LD_PRELOAD=" + fs::path(CK_FAKETIME_LIBRARY).wstring() + L" \"FAKETIME=" +
                         fs::path(kFakeStart).wstring() +
                         L"\" FAKETIME_DONT_FAKE_MONOTONIC=1 NO_FAKE_STAT=1 " +
                         fs::path(CK_UNIX_WINE).wstring() + L" \"" + exe.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION launcher{};
  ASSERT_TRUE(::CreateProcessW(L"Z:\\usr\\bin\\env", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &launcher))
      << ::GetLastError();
  ::CloseHandle(launcher.hThread);
  ::CloseHandle(launcher.hProcess);

  DWORD pid = 0;
  HWND window = nullptr;
  ASSERT_TRUE(wait_until(60000, [&] { return (window = program_window(&pid)) != nullptr; })) << "no window";
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_TRUE(process) << ::GetLastError();

  const bool pushed = wait_until(60000, [&] { return service.request_count(Endpoint::push) > 0; });
  ::Sleep(1500);  // a second run would have started by now
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  DWORD exit_code = STILL_ACTIVE;
  if (::WaitForSingleObject(process, 20000) == WAIT_OBJECT_0) ::GetExitCodeProcess(process, &exit_code);
  if (exit_code == STILL_ACTIVE) ::TerminateProcess(process, 9);
  ::CloseHandle(process);
  ASSERT_TRUE(pushed) << "no notice within a minute of the window";
  EXPECT_EQ(exit_code, 0u);

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].endpoint, Endpoint::session_refresh);
  EXPECT_EQ(requests[0].cookie, cookie);
  EXPECT_EQ(requests[0].query.substr(requests[0].query.size() - 14), "&g_vstk=f3a9c1");
  EXPECT_EQ(requests[1].endpoint, Endpoint::membership_task);
  EXPECT_EQ(requests[1].cookie, "a=1;vwz_vusession=NEW;vwz_vuserid=42;");
  EXPECT_EQ(requests[2].endpoint, Endpoint::mobile_checkin);
  EXPECT_EQ(requests[2].cookie, "vwz_vusession=NEW;vwz_vuserid=42;main_login=wz;");
  EXPECT_EQ(requests[3].endpoint, Endpoint::push);
  EXPECT_EQ(requests[3].path, "/push/SCT12345.send");

  const Stamp stamp = run_stamp();
  const std::string& query = requests[3].query;
  const std::string before = "text=" + on_the_wire(stamp.before_digit);
  ASSERT_GT(query.size(), before.size()) << query;
  EXPECT_EQ(query.substr(0, before.size()), before) << query;
  EXPECT_TRUE(query[before.size()] >= '0' && query[before.size()] <= '9') << query;
  EXPECT_EQ(query.substr(before.size() + 1), on_the_wire(stamp.after_digit + " 签到成功获得成长值：第一次：10第二次：5"))
      << query;

  // GBK, CR LF, appended: yesterday's line, then one line per outcome.
  const std::string lines = testing::read_whole_file(results);
  std::size_t at = yesterday.size();
  ASSERT_EQ(lines.substr(0, at), yesterday) << hex(lines);
  for (const std::string& words : {gbk(" 签到成功获得成长值：10"), gbk(" 签到成功获得成长值：5")}) {
    ASSERT_GE(lines.size(), at + stamp.before_digit.size() + 1) << hex(lines);
    EXPECT_EQ(lines.substr(at, stamp.before_digit.size()), stamp.before_digit) << hex(lines);
    at += stamp.before_digit.size();
    EXPECT_TRUE(lines[at] >= '0' && lines[at] <= '9') << hex(lines);
    const std::string rest = stamp.after_digit + words + "\r\n";
    EXPECT_EQ(lines.substr(at + 1, rest.size()), rest) << hex(lines);
    at += 1 + rest.size();
  }
  EXPECT_EQ(at, lines.size()) << hex(lines);

  EXPECT_EQ(testing::read_whole_file(settings), gbk("[【CK】]\r\nCK=" + cookie + "\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                                                   "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n"))
      << hex(testing::read_whole_file(settings));
}

}  // namespace
}  // namespace ck
