// vipcheckin.exe of this build started as a user starts it, from folders of
// its own: one copy per folder (a second start brings the first window back
// and ends, touching nothing; two folders run side by side; a killed copy
// blocks nothing; a winhttp.dll beside it is never loaded; a folder's name
// held by a stranger is reported, not obeyed), and the resources of the .exe:
// the common controls 6 its manifest asks for, its icon and its version.
#include <windows.h>
#include <psapi.h>
#include <sddl.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/win32/single_copy.h"
#include "app/window_layout.h"
#include "platform/files.h"
#include "platform/seams/files_seam.h"
#include "tests/support/fake_service.h"
#include "tests/support/support.h"
#include "wait_until.h"

#ifndef CK_PROGRAM_EXE
#define CK_PROGRAM_EXE ""
#endif
#ifndef CK_PLANTED_WINHTTP
#define CK_PLANTED_WINHTTP ""
#endif
#ifndef CK_UNIX_WINE
#define CK_UNIX_WINE ""
#endif

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::gbk;
using testing::wait_until;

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
  DWORD pid() const { return process_.dwProcessId; }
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
    entries[e.path().filename().wstring()] = std::to_wstring(data.nFileSizeLow) + L" " +
                                             std::to_wstring(data.ftLastWriteTime.dwHighDateTime) + L"." +
                                             std::to_wstring(data.ftLastWriteTime.dwLowDateTime);
  }
  return entries;
}

// Chooses a second a few seconds ahead of the real clock on the time lists
// of each window, as the user would pick it; false when that second falls
// in a minute without runs.
bool choose_second_ahead(const std::vector<HWND>& windows) {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  const int chosen = (now.wHour * 3600 + now.wMinute * 60 + now.wSecond + 5) % 86400;
  const int hour = chosen / 3600, minute = chosen / 60 % 60;
  for (auto [h, m] : {std::pair{12, 30}, {19, 30}, {20, 0}, {20, 20}, {21, 0}, {21, 30}})
    if (hour == h && minute == m) return false;
  const std::pair<TimeList, int> picks[] = {
      {TimeList::hour, hour}, {TimeList::minute, minute}, {TimeList::second, chosen % 60}};
  for (HWND window : windows) {
    for (auto [list, index] : picks) {
      struct Find {
        int id;
        HWND found;
      } find{time_list_layout(list).id, nullptr};
      ::EnumChildWindows(
          window,
          [](HWND h, LPARAM l) -> BOOL {
            auto* f = reinterpret_cast<Find*>(l);
            if (::GetDlgCtrlID(h) != f->id) return TRUE;
            f->found = h;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&find));
      ::SendMessageW(find.found, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
  }
  return true;
}

// The result file of one run with both check-ins recognised: two lines, the
// membership's score, then the mobile's growth points.
void expect_one_run_of_lines(const fs::path& folder) {
  const std::string results = testing::read_whole_file(folder / fs::path(u8"签到结果.txt"));
  const std::string one = gbk(" 签到成功获得成长值：10\r\n"), two = gbk(" 签到成功获得成长值：5\r\n");
  const std::size_t first_line = results.find("\r\n");
  ASSERT_NE(first_line, std::string::npos) << testing::hex(results);
  EXPECT_TRUE(results.compare(first_line + 2 - one.size(), one.size(), one) == 0) << testing::hex(results);
  EXPECT_EQ(results.size() - two.size(), results.rfind(two)) << testing::hex(results);
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 2) << testing::hex(results);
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
    testing::write_whole_file(
        folder / fs::path(u8"软件配置.ini"),
        gbk("[【CK】]\r\nCK=a=1;vwz_vusession=OLD;vwz_vuserid=42;\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
            "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n"));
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

// The check-in itself, against the fake service on loopback (only in a
// build whose service origins are there): two starts in one folder, and at
// the chosen second one request of each kind, one line per outcome, one
// notice. The second is chosen on the lists of every copy's window (as if
// both had the same time chosen), a few seconds ahead of the real clock.
TEST_F(ProgramFolders, TwoStartsInOneFolderMakeOneRunAtTheChosenSecond) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.score = "10", .growth_points = "5"});

  const fs::path exe = prepare(fs::path(u8"会员签到"));
  Copy first(exe, tmp_.path());
  const HWND window = first.wait_for_window(kStartMs);
  ASSERT_TRUE(window);
  Copy second(exe, tmp_.path());
  EXPECT_EQ(second.exit_code(15000), 0u);
  std::vector<HWND> windows{window};
  if (second.running())
    if (HWND other = second.wait_for_window(kStartMs)) windows.push_back(other);

  if (!choose_second_ahead(windows)) GTEST_SKIP() << "the next seconds fall in a minute without runs";

  EXPECT_TRUE(wait_until(40000, [&] { return service.request_count(testing::Endpoint::push) >= 1; })) << "no notice";
  ::Sleep(2000);  // room for a second run, were there one
  for (auto e : {testing::Endpoint::session_refresh, testing::Endpoint::membership_task,
                 testing::Endpoint::mobile_checkin, testing::Endpoint::push})
    EXPECT_EQ(service.request_count(e), 1u) << static_cast<int>(e);
  EXPECT_EQ(service.requests().size(), 4u);

  expect_one_run_of_lines(exe.parent_path());
}

TEST_F(ProgramFolders, CopiesInTwoFoldersRunSideBySide) {
  const fs::path one = prepare(fs::path(u8"一")), two = prepare(fs::path(u8"二"));
  Copy first(one, tmp_.path());
  Copy second(two, tmp_.path());
  const HWND windows[] = {first.wait_for_window(kStartMs), second.wait_for_window(kStartMs)};
  ASSERT_TRUE(windows[0]);
  ASSERT_TRUE(windows[1]);
  ::Sleep(1000);
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(second.running());

  // Each checks in at the chosen second, where the fake service can stand in.
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.score = "10", .growth_points = "5"});
  if (!choose_second_ahead({windows[0], windows[1]})) GTEST_SKIP() << "the next seconds fall in a minute without runs";
  EXPECT_TRUE(wait_until(40000, [&] { return service.request_count(testing::Endpoint::push) >= 2; }))
      << "fewer than two notices";
  ::Sleep(2000);
  for (auto e : {testing::Endpoint::session_refresh, testing::Endpoint::membership_task,
                 testing::Endpoint::mobile_checkin, testing::Endpoint::push})
    EXPECT_EQ(service.request_count(e), 2u) << static_cast<int>(e);
  expect_one_run_of_lines(one.parent_path());
  expect_one_run_of_lines(two.parent_path());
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

// The program's message box, once shown, and its text.
HWND message_box_of(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } search{pid, nullptr};
  ::EnumWindows(
      [](HWND h, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(h, &owner);
        wchar_t name[64] = {};
        ::GetClassNameW(h, name, 64);
        if (owner != s->pid || std::wstring(name) != L"#32770" || !::IsWindowVisible(h)) return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The longest text among the box's static controls: its message.
std::wstring message_of(HWND box) {
  std::wstring longest;
  ::EnumChildWindows(
      box,
      [](HWND h, LPARAM l) -> BOOL {
        wchar_t name[64] = {};
        ::GetClassNameW(h, name, 64);
        if (lower(name) != L"static") return TRUE;
        wchar_t text[512] = {};
        ::GetWindowTextW(h, text, 512);
        auto* out = reinterpret_cast<std::wstring*>(l);
        if (std::wstring(text).size() > out->size()) *out = text;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&longest));
  return longest;
}

// Handles the squatter holds for the length of one case.
struct Held {
  std::vector<HANDLE> handles;
  ~Held() {
    for (HANDLE h : handles)
      if (h) ::CloseHandle(h);
  }
};

// A stranger in the session makes the folder's names first; the program
// must neither obey it (end silently, or raise the stranger's window) nor
// run beside it unnoticed: it says so and ends when the user has read it.
TEST_F(ProgramFolders, ANameHeldByAStrangerIsReportedNotObeyed) {
  // A window of this test process with the program's own class name: only
  // the process behind it tells it apart. Registered for another module
  // than the test's, where the window tests may have registered the real one.
  const HINSTANCE decoy_module = ::GetModuleHandleW(L"kernel32.dll");
  WNDCLASSW decoy_class{};
  decoy_class.lpfnWndProc = ::DefWindowProcW;
  decoy_class.hInstance = decoy_module;
  decoy_class.lpszClassName = kWindowClass;
  ASSERT_TRUE(::RegisterClassW(&decoy_class)) << ::GetLastError();
  HWND decoy = ::CreateWindowExW(0, kWindowClass, L"decoy", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, decoy_module, nullptr);
  ASSERT_TRUE(decoy) << ::GetLastError();
  ::ShowWindow(decoy, SW_MINIMIZE);

  PSECURITY_DESCRIPTOR shut = nullptr;  // an empty DACL: nobody may open it
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P", SDDL_REVISION_1, &shut, nullptr));
  SECURITY_ATTRIBUTES shut_attributes{sizeof(SECURITY_ATTRIBUTES), shut, FALSE};

  enum class Squat { shut_name, name_of_an_event, name_without_window, strangers_window, shut_window_memory };
  const std::pair<Squat, const char*> squats[] = {
      {Squat::shut_name, "the name, shut to everyone"},
      {Squat::name_of_an_event, "the name, taken by an event"},
      {Squat::name_without_window, "the name, and no window ever published"},
      {Squat::strangers_window, "the name, publishing a window of another program with the program's class"},
      {Squat::shut_window_memory, "the name, with the window's memory shut to everyone"},
  };
  int n = 0;
  for (auto [squat, what] : squats) {
    SCOPED_TRACE(what);
    const fs::path exe = prepare(fs::path(u8"占用") / std::to_string(++n));
    const std::wstring name = SingleCopy::name_for(exe.parent_path().wstring());
    Held held;
    held.handles.push_back(
        squat == Squat::name_of_an_event
            ? ::CreateEventW(nullptr, TRUE, FALSE, name.c_str())
            : ::CreateMutexW(squat == Squat::shut_name ? &shut_attributes : nullptr, FALSE, name.c_str()));
    ASSERT_TRUE(held.handles.back()) << ::GetLastError();
    if (squat == Squat::strangers_window || squat == Squat::shut_window_memory) {
      HANDLE memory =
          ::CreateFileMappingW(INVALID_HANDLE_VALUE, squat == Squat::shut_window_memory ? &shut_attributes : nullptr,
                               PAGE_READWRITE, 0, sizeof(LONG64), (name + L"-window").c_str());
      ASSERT_TRUE(memory) << ::GetLastError();
      held.handles.push_back(memory);
      if (void* view = ::MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, sizeof(LONG64))) {
        *static_cast<volatile LONG64*>(view) = static_cast<LONG64>(reinterpret_cast<INT_PTR>(decoy));
        ::UnmapViewOfFile(view);
      }
    }

    const auto before = listing(exe.parent_path());
    Copy copy(exe, tmp_.path());
    ASSERT_TRUE(copy.started());
    HWND box = nullptr;
    wait_until(kStartMs, [&] { return (box = message_box_of(copy.pid())) || !copy.running() || copy.window(); });
    EXPECT_EQ(copy.window(), nullptr) << "it runs beside the stranger";
    if (!box) {
      ADD_FAILURE() << "no message box; exit code " << copy.exit_code(15000);
      continue;
    }
    EXPECT_EQ(
        message_of(box),
        fs::path(
            u8"本文件夹的运行标记被另一个程序占用，无法确认会员每日签到是否已在这里运行。为免重复签到，本次不启动。")
            .wstring());
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(copy.exit_code(15000), 0u);
    EXPECT_EQ(listing(exe.parent_path()), before) << "it touched a file";
  }

  // Whatever the program asked of the decoy arrives through this thread's
  // queue; none of it may have brought the stranger's window back.
  MSG message;
  for (int i = 0; i < 20; ++i) {
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::Sleep(50);
  }
  EXPECT_TRUE(::IsIconic(decoy)) << "the stranger's window was raised";
  ::DestroyWindow(decoy);
  ::UnregisterClassW(kWindowClass, decoy_module);
  ::LocalFree(shut);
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

// A winhttp.dll left beside the program (a downloads folder collects such
// files) is never loaded; the day's run goes through the system's. Wine
// looks for a native winhttp.dll only with "winhttp=n,b", and then in the
// program's folder first, as Windows does for a DLL that is not one of its
// KnownDLLs. The stand-in leaves a marker when loaded and fails every call.
//
// Wine reads WINEDLLOVERRIDES from the Unix environment a process starts
// with, and a Windows process hands its children the Unix environment it
// was itself started with; so the program is started through the Unix
// `env`, and found by its window.
TEST_F(ProgramFolders, AWinhttpDllBesideTheProgramIsNeverLoaded) {
  if (std::string reason = testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  const fs::path wine = L"Z:" + fs::path(CK_UNIX_WINE).wstring();
  if (!fs::exists(wine)) GTEST_SKIP() << "wine is not installed";
  testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  service.set_answers({.score = "10", .growth_points = "5"});

  const fs::path exe = prepare("Downloads");
  const fs::path folder = exe.parent_path();
  fs::copy_file(CK_PLANTED_WINHTTP, folder / "winhttp.dll");
  std::wstring command = L"env \"WINEDLLOVERRIDES=winhttp=n,b;mscoree,mshtml=\" " + fs::path(CK_UNIX_WINE).wstring() +
                         L" \"" + exe.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION launcher{};
  ASSERT_TRUE(::CreateProcessW(L"Z:\\usr\\bin\\env", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               tmp_.path().c_str(), &startup, &launcher))
      << ::GetLastError();
  ::CloseHandle(launcher.hThread);
  ::CloseHandle(launcher.hProcess);

  HWND window = nullptr;
  ASSERT_TRUE(wait_until(kStartMs, [&] {
    window = ::FindWindowW(kWindowClass, nullptr);
    return window && ::IsWindowVisible(window);
  })) << "no window";
  DWORD pid = 0;
  ::GetWindowThreadProcessId(window, &pid);
  struct Ended {
    HANDLE process;
    ~Ended() {
      ::TerminateProcess(process, 9);
      ::WaitForSingleObject(process, 10000);
      ::CloseHandle(process);
    }
  } program{::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid)};
  ASSERT_TRUE(program.process) << ::GetLastError();
  if (!choose_second_ahead({window})) GTEST_SKIP() << "the next seconds fall in a minute without runs";

  EXPECT_TRUE(wait_until(40000, [&] { return service.request_count(testing::Endpoint::push) >= 1; })) << "no notice";
  EXPECT_FALSE(fs::exists(folder / "planted-winhttp-loaded")) << "the winhttp.dll beside the program was loaded";
  for (auto e : {testing::Endpoint::session_refresh, testing::Endpoint::membership_task,
                 testing::Endpoint::mobile_checkin, testing::Endpoint::push})
    EXPECT_EQ(service.request_count(e), 1u) << static_cast<int>(e);
  expect_one_run_of_lines(folder);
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

// A copy whose folder cannot be told guards no name: neither one made up for
// every such copy nor the current directory's (the "." an earlier stand-in
// gave). It runs unguarded, as when the guard cannot be set up.
TEST(SingleCopyName, AFolderThatCannotBeToldClaimsNoName) {
  platform::ScopedProgramDirectory unknown{Text()};
  ASSERT_EQ(platform::program_folder(), fs::path());
  SingleCopy first(platform::program_folder().wstring());
  EXPECT_TRUE(first.claim(false));
  SingleCopy second(platform::program_folder().wstring());
  EXPECT_TRUE(second.claim(false)) << "a name made up for the unknown folder";
  SingleCopy here(fs::current_path().wstring());
  EXPECT_TRUE(here.claim(false)) << "the current directory's name";
}

}  // namespace
}  // namespace ck
