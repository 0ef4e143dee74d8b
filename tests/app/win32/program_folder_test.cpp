// vipcheckin.exe of this build started as a user starts it, from folders of
// its own: one copy per folder (a second start brings the first window back
// and ends, touching nothing; two folders run side by side; a killed copy
// blocks nothing), and the resources of the .exe: the common controls 6 its
// manifest asks for, its icon and its version.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/single_copy.h"
#include "tests/support/support.h"

#ifndef CK_PROGRAM_EXE
#define CK_PROGRAM_EXE ""
#endif

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::gbk;

constexpr wchar_t kWindowClass[] = L"VipCheckinMainWindow";
constexpr DWORD kStartMs = 30000;  // a first start under Wine may be slow

// The program, started in the folder `exe` lies in, from another working
// folder (a shortcut may name any), killed if the test leaves it running.
class Copy {
 public:
  Copy(const fs::path& exe, const fs::path& working_folder) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring command = L"\"" + exe.wstring() + L"\"";
    started_ = ::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                working_folder.c_str(), &startup, &process_) != 0;
  }
  ~Copy() {
    if (!started_) return;
    if (running()) kill();
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  bool started() const { return started_; }
  HANDLE process() const { return process_.hProcess; }
  bool running() const { return started_ && ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // Its exit code once it ended within `ms`; STILL_ACTIVE otherwise.
  DWORD exit_code(DWORD ms) const {
    DWORD code = STILL_ACTIVE;
    if (::WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0) ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }
  void kill() {
    ::TerminateProcess(process_.hProcess, 9);
    ::WaitForSingleObject(process_.hProcess, 10000);
  }

  // Its main window, once shown, or nullptr.
  HWND window() const {
    struct Search {
      DWORD pid;
      HWND found;
    } search{process_.dwProcessId, nullptr};
    ::EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
          auto* s = reinterpret_cast<Search*>(l);
          DWORD pid = 0;
          ::GetWindowThreadProcessId(h, &pid);
          wchar_t name[64] = {};
          ::GetClassNameW(h, name, 64);
          if (pid != s->pid || std::wstring(name) != kWindowClass || !::IsWindowVisible(h)) return TRUE;
          s->found = h;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  HWND wait_for_window(DWORD ms) const {
    const ULONGLONG end = ::GetTickCount64() + ms;
    for (;;) {
      if (HWND h = window()) return h;
      if (!running() || ::GetTickCount64() > end) return nullptr;
      ::Sleep(50);
    }
  }

  // The full paths of the modules loaded in it.
  std::vector<std::wstring> modules() const {
    std::vector<HMODULE> handles(512);
    DWORD needed = 0;
    if (!::EnumProcessModules(process_.hProcess, handles.data(), static_cast<DWORD>(handles.size() * sizeof(HMODULE)),
                              &needed))
      return {};
    handles.resize(std::min<std::size_t>(handles.size(), needed / sizeof(HMODULE)));
    std::vector<std::wstring> paths;
    for (HMODULE m : handles) {
      wchar_t path[MAX_PATH * 2] = {};
      if (::GetModuleFileNameExW(process_.hProcess, m, path, MAX_PATH * 2)) paths.push_back(path);
    }
    return paths;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

template <class Done>
bool wait_until(DWORD ms, Done done) {
  const ULONGLONG end = ::GetTickCount64() + ms;
  while (!done()) {
    if (::GetTickCount64() > end) return false;
    ::Sleep(50);
  }
  return true;
}

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
  return text;
}

// Name, size and last write time of every entry of a folder.
std::map<std::wstring, std::wstring> listing(const fs::path& folder) {
  std::map<std::wstring, std::wstring> entries;
  for (const auto& e : fs::directory_iterator(folder)) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(e.path().c_str(), GetFileExInfoStandard, &data);
    entries[e.path().filename().wstring()] =
        std::to_wstring(data.nFileSizeLow) + L" " + std::to_wstring(data.ftLastWriteTime.dwHighDateTime) + L"." +
        std::to_wstring(data.ftLastWriteTime.dwLowDateTime);
  }
  return entries;
}

class ProgramFolders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(CK_PROGRAM_EXE)) << CK_PROGRAM_EXE; }

  // A folder holding a copy of the program and a settings file; returns
  // the program's path.
  fs::path prepare(const fs::path& relative) {
    const fs::path folder = tmp_.path() / relative;
    fs::create_directories(folder);
    fs::copy_file(CK_PROGRAM_EXE, folder / "vipcheckin.exe");
    testing::write_whole_file(folder / fs::path(u8"软件配置.ini"),
                              gbk("[【CK】]\r\nCK=a=1;vwz_vuserid=42;\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"));
    return folder / "vipcheckin.exe";
  }

  testing::TempDir tmp_;
};

TEST_F(ProgramFolders, ASecondStartInTheSameFolderBringsTheFirstBackAndEndsTouchingNothing) {
  const fs::path exe = prepare(fs::path(u8"会员签到"));
  Copy first(exe, tmp_.path());
  ASSERT_TRUE(first.started());
  const HWND window = first.wait_for_window(kStartMs);
  ASSERT_TRUE(window) << "the first copy shows no window";
  ::ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(wait_until(5000, [&] { return ::IsIconic(window) != 0; }));

  // The same folder, its path spelled in capitals as a shortcut may have it.
  std::wstring spelled = exe.wstring();
  std::transform(spelled.begin(), spelled.end(), spelled.begin(), [](wchar_t c) { return std::towupper(c); });
  const auto before = listing(exe.parent_path());
  Copy second(spelled, tmp_.path());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.exit_code(15000), 0u);
  EXPECT_EQ(listing(exe.parent_path()), before) << "the second start touched a file";

  EXPECT_TRUE(first.running());
  EXPECT_TRUE(wait_until(5000, [&] { return !::IsIconic(window) && ::IsWindowVisible(window); }))
      << "the first window was not restored";
  EXPECT_EQ(first.window(), window);
}

TEST_F(ProgramFolders, CopiesInTwoFoldersRunSideBySide) {
  Copy one(prepare(fs::path(u8"一")), tmp_.path());
  Copy two(prepare(fs::path(u8"二")), tmp_.path());
  EXPECT_TRUE(one.wait_for_window(kStartMs));
  EXPECT_TRUE(two.wait_for_window(kStartMs));
  ::Sleep(1000);
  EXPECT_TRUE(one.running());
  EXPECT_TRUE(two.running());
}

TEST_F(ProgramFolders, AKilledCopyLeavesNothingThatBlocksTheNextStart) {
  const fs::path exe = prepare(fs::path(u8"签到"));
  {
    Copy killed(exe, tmp_.path());
    ASSERT_TRUE(killed.wait_for_window(kStartMs));
    killed.kill();
  }
  Copy next(exe, tmp_.path());
  EXPECT_TRUE(next.wait_for_window(kStartMs)) << "exit code " << next.exit_code(0);
  EXPECT_TRUE(next.running());
}

// The running program has the comctl32 of the common controls 6 assembly,
// which only its manifest brings (without one a process gets system32's).
// DllGetVersion answers alike for both under Wine, so the module's path
// tells them apart.
TEST_F(ProgramFolders, TheRunningProgramHasCommonControls6) {
  Copy program(prepare("vip"), tmp_.path());
  ASSERT_TRUE(program.wait_for_window(kStartMs));
  std::wstring comctl32;
  for (const std::wstring& m : program.modules())
    if (lower(fs::path(m).filename().wstring()) == L"comctl32.dll") comctl32 = lower(m);
  ASSERT_FALSE(comctl32.empty()) << "no comctl32 in the process";
  EXPECT_NE(comctl32.find(L"\\winsxs\\"), std::wstring::npos) << fs::path(comctl32).string();
  EXPECT_NE(comctl32.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
      << fs::path(comctl32).string();
}

std::wstring version_value(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  if (!::VerQueryValueW(info.data(), key.c_str(), &value, &length) || !value) return L"<none>";
  return static_cast<const wchar_t*>(value);
}

// What Explorer reads from the .exe: the icon in every size it draws, and
// the version resource.
TEST(ProgramResources, TheExeCarriesItsIconAndVersion) {
  const fs::path exe = CK_PROGRAM_EXE;
  HMODULE image = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(image) << ::GetLastError();
  for (int size : {16, 24, 32, 48, 256}) {
    HICON icon = static_cast<HICON>(::LoadImageW(image, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    ASSERT_TRUE(icon) << size;
    ICONINFO parts{};
    ASSERT_TRUE(::GetIconInfo(icon, &parts));
    BITMAP colour{};
    ::GetObjectW(parts.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, size);
    EXPECT_EQ(colour.bmHeight, size);
    ::DeleteObject(parts.hbmColor);
    ::DeleteObject(parts.hbmMask);
    ::DestroyIcon(icon);
  }
  ::FreeLibrary(image);

  DWORD ignored = 0;
  std::vector<char> info(::GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);  // 1.0
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(version_value(info, L"ProductName"), L"vipcheckin");
  EXPECT_EQ(version_value(info, L"FileDescription"), L"\u4F1A\u5458\u6BCF\u65E5\u7B7E\u5230");  // 会员每日签到
  EXPECT_EQ(version_value(info, L"FileVersion"), L"1.0.0");
  EXPECT_EQ(version_value(info, L"OriginalFilename"), L"vipcheckin.exe");
}

// Every spelling of one folder names one guard, and another folder another.
TEST(SingleCopyName, FollowsTheFolderNotItsSpelling) {
  const std::wstring name = SingleCopy::name_for(L"C:\\Apps\\Vip");
  EXPECT_EQ(name.rfind(L"Local\\vipcheckin-", 0), 0u);
  EXPECT_EQ(name.size(), std::wstring(L"Local\\vipcheckin-").size() + 16);
  for (const wchar_t* same : {L"c:\\apps\\vip", L"C:\\APPS\\VIP\\", L"C:/Apps/Vip/", L"C:\\Apps\\Other\\..\\Vip"})
    EXPECT_EQ(SingleCopy::name_for(same), name) << fs::path(same).string();
  for (const wchar_t* other : {L"C:\\Apps\\Vip2", L"D:\\Apps\\Vip", L"C:\\Apps", L"C:\\Apps\\Vip\\Sub"})
    EXPECT_NE(SingleCopy::name_for(other), name) << fs::path(other).string();
}

}  // namespace
}  // namespace ck
