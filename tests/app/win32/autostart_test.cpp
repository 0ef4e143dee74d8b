// The start-with-the-system item, clicked through the window's system menu
// (WM_SYSCOMMAND with the item's command) and read back from the registry
// with `reg query`, as a user would look: one Run value per folder, holding
// the quoted path of that folder's .exe; a moved folder shows the item
// unchecked. The menu's check is read in this process (Wine keeps a menu
// to the process that made it), with the window in this test program; the
// folders are the real vipcheckin.exe's.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/win32/autostart_menu.h"
#include "app/win32/main_window.h"
#include "platform/autostart.h"
#include "platform/files.h"
#include "platform/seams/files_seam.h"
#include "started_program.h"
#include "tests/support/support.h"
#include "wait_until.h"

#ifndef CK_PROGRAM_EXE
#define CK_PROGRAM_EXE ""
#endif

namespace ck {
namespace {

namespace fs = std::filesystem;
using testing::StartedProgram;

constexpr DWORD kStartMs = 30000;

// The values `reg query` lists under HKCU's Run key that start with
// "vipcheckin-", by name, with their data.
std::map<std::string, std::string> run_values() {
  const std::string listing =
      testing::run_and_read(L"reg.exe query HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  std::map<std::string, std::string> values;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t name_at = line.find("vipcheckin-");
    const std::size_t type_at = line.find("REG_SZ");
    if (name_at == std::string::npos || type_at == std::string::npos) continue;
    std::string name = line.substr(name_at, line.find_first_of(" \t", name_at) - name_at);
    std::string data = line.substr(line.find_first_not_of(" \t", type_at + 6));
    values[name] = data;
  }
  return values;
}

std::string quoted(const fs::path& exe) {
  std::string text(1, '"');
  text.append(exe.string()).push_back('"');
  return text;
}

// The item's check in the system menu of a window of this process.
bool item_checked(HWND window) {
  HMENU menu = ::GetSystemMenu(window, FALSE);
  const UINT state = ::GetMenuState(menu, kAutostartCommand, MF_BYCOMMAND);
  EXPECT_NE(state, static_cast<UINT>(-1)) << "no item in the system menu";
  return (state & MF_CHECKED) != 0;
}

void click_item(HWND window) { ::SendMessageW(window, WM_SYSCOMMAND, kAutostartCommand, 0); }

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fs::exists(CK_PROGRAM_EXE)) << CK_PROGRAM_EXE; }
  void TearDown() override {
    // The prefix outlives the test: leave no value of ours behind.
    for (const fs::path& exe : made_) platform::set_autostart(exe, false);
  }
  fs::path copy_into(const std::string& name) {
    const fs::path folder = tmp_.path() / name;
    fs::create_directories(folder);
    const fs::path exe = folder / "vipcheckin.exe";
    fs::copy_file(CK_PROGRAM_EXE, exe);
    made_.push_back(exe);
    return exe;
  }
  testing::TempDir tmp_;
  std::vector<fs::path> made_;
};

TEST_F(AutostartTest, TheSystemMenuItemShowsAndTogglesThisProgramsRunValue) {
  platform::ScopedProgramDirectory folder(platform::path_text(tmp_.path()));
  const fs::path self = platform::running_program();
  made_.push_back(self);
  platform::set_autostart(self, false);
  const auto before = run_values();

  MainWindow window;
  ASSERT_TRUE(window.handle());
  EXPECT_FALSE(item_checked(window.handle()));
  click_item(window.handle());
  EXPECT_TRUE(item_checked(window.handle()));
  auto values = run_values();
  ASSERT_EQ(values.size(), before.size() + 1);
  std::string name;
  for (const auto& [n, data] : values)
    if (!before.count(n)) name = n;
  EXPECT_EQ(values[name], quoted(self));

  // The same value naming this program under another path, as after a move:
  // unchecked the next time the menu opens, and a click writes the path of now.
  const std::wstring wide_name(name.begin(), name.end());
  testing::run_and_read(L"reg.exe add HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run /v " + wide_name +
                        L" /t REG_SZ /d C:\\old\\vipcheckin.exe /f");
  ASSERT_EQ(run_values()[name], "C:\\old\\vipcheckin.exe");
  ::SendMessageW(window.handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(::GetSystemMenu(window.handle(), FALSE)),
                 MAKELPARAM(0, TRUE));
  EXPECT_FALSE(item_checked(window.handle()));
  click_item(window.handle());
  EXPECT_TRUE(item_checked(window.handle()));
  EXPECT_EQ(run_values()[name], quoted(self));

  click_item(window.handle());
  EXPECT_FALSE(item_checked(window.handle()));
  EXPECT_EQ(run_values(), before);
}

TEST_F(AutostartTest, TwoFoldersGiveTwoRunValues) {
  const fs::path a = copy_into("account a");
  const fs::path b = copy_into("account b");
  const auto before = run_values();

  StartedProgram first(a);
  StartedProgram second(b);
  HWND window_a = first.wait_for_window(kStartMs);
  HWND window_b = second.wait_for_window(kStartMs);
  ASSERT_TRUE(window_a && window_b);
  click_item(window_a);
  auto values = run_values();
  ASSERT_EQ(values.size(), before.size() + 1);
  std::string name_a;
  for (const auto& [name, data] : values)
    if (!before.count(name)) name_a = name;
  EXPECT_EQ(values[name_a], quoted(a));

  click_item(window_b);
  values = run_values();
  ASSERT_EQ(values.size(), before.size() + 2);
  EXPECT_EQ(values[name_a], quoted(a));
  std::string name_b;
  for (const auto& [name, data] : values)
    if (!before.count(name) && name != name_a) name_b = name;
  EXPECT_EQ(values[name_b], quoted(b));

  // Unchecking removes that folder's value only.
  click_item(window_a);
  values = run_values();
  EXPECT_EQ(values.count(name_a), 0u);
  EXPECT_EQ(values[name_b], quoted(b));
}

TEST_F(AutostartTest, AMovedFolderIsUncheckedAndAClickWritesItsNewPath) {
  const fs::path old_exe = copy_into("before");
  {
    StartedProgram copy(old_exe);
    HWND window = copy.wait_for_window(kStartMs);
    ASSERT_TRUE(window);
    click_item(window);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(copy.exit_code(20000), 0u);
  }
  const auto with_old = run_values();
  const fs::path moved_folder = tmp_.path() / "after";
  fs::rename(old_exe.parent_path(), moved_folder);
  const fs::path moved_exe = moved_folder / "vipcheckin.exe";
  made_.push_back(moved_exe);

  StartedProgram copy(moved_exe);
  HWND window = copy.wait_for_window(kStartMs);
  ASSERT_TRUE(window);
  // Starting changes nothing: the old value is not this copy's to fix silently.
  EXPECT_EQ(run_values(), with_old);
  // Unchecked, so the click checks it: a value naming the new path, beside
  // the old one.
  click_item(window);
  const auto values = run_values();
  ASSERT_EQ(values.size(), with_old.size() + 1);
  bool found = false;
  for (const auto& [name, data] : values)
    if (!with_old.count(name)) found = data == quoted(moved_exe);
  EXPECT_TRUE(found) << "no value naming " << quoted(moved_exe);
}

// The screen's pixels of `area` into a 24-bit BMP file.
bool save_screen(const RECT& area, const fs::path& file) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  ::SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  std::string pixels(row * static_cast<DWORD>(height), '\0');
  const int rows = ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  if (rows != height) return false;
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  header.bfOffBits = sizeof(header) + sizeof(info);
  header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  bytes += pixels;
  testing::write_whole_file(file, bytes);
  return true;
}

// What a menu's loop saw: the item's check in the open menu.
struct SeenInMenu {
  bool opened = false;
  bool checked = false;
  bool saved = false;
};
SeenInMenu seen;
fs::path screenshot_file;
RECT screenshot_area;

// Runs inside the loop of whatever menu is open: notes the item's check in
// the popup menu window ("#32768") and leaves the menu.
void CALLBACK look_at_open_menu(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (HWND popup = ::FindWindowW(L"#32768", nullptr); popup && ::IsWindowVisible(popup)) {
    seen.opened = true;
    HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
    seen.checked = (::GetMenuState(menu, kAutostartCommand, MF_BYCOMMAND) & MF_CHECKED) != 0;
    if (!screenshot_file.empty()) seen.saved = save_screen(screenshot_area, screenshot_file);
  }
  ::EndMenu();
}

class AutostartMenuTest : public AutostartTest {
 protected:
  void SetUp() override {
    AutostartTest::SetUp();
    self_ = platform::running_program();
    made_.push_back(self_);
    platform::set_autostart(self_, false);
    window_ = std::make_unique<MainWindow>();
    ASSERT_TRUE(window_->handle());
    window_->trigger_timer().stop();
    window_->clock_timer().stop();
    window_->set_status_part_text(1, "2026/12/28 23:58:59");
    window_->show();
    ::SetForegroundWindow(window_->handle());
    for (int i = 0; i < 20; ++i) {
      MSG m;
      while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
      ::Sleep(10);
    }
    seen = {};
    screenshot_file.clear();
  }
  // Sends `message` (which opens a menu and returns once it is closed),
  // looking at the menu while it is open.
  void open_menu_with(HWND target, UINT message, WPARAM w, LPARAM l) {
    ::SetTimer(nullptr, 0, 700, look_at_open_menu);
    ::SendMessageW(target, message, w, l);
  }

  platform::ScopedProgramDirectory folder_{platform::path_text(tmp_.path())};
  fs::path self_;
  std::unique_ptr<MainWindow> window_;
};

// The entry written behind the window's back after it started: the menu
// shows it checked once it opens. The system menu as Alt+Space opens it;
// its picture goes into the build's screenshots folder for the README.
TEST_F(AutostartMenuTest, TheSystemMenuReadsTheStateWhenItOpens) {
  ASSERT_TRUE(platform::set_autostart(self_, true));
  const char* dir = std::getenv("CK_BUILD_DIR");
  screenshot_file = fs::path(dir ? dir : ".") / "screenshots" / "windows_autostart_menu.bmp";
  fs::create_directories(screenshot_file.parent_path());
  ::GetWindowRect(window_->handle(), &screenshot_area);
  screenshot_area.bottom += 40;  // the menu may reach below a small window

  open_menu_with(window_->handle(), WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
  ASSERT_TRUE(seen.opened);
  EXPECT_TRUE(seen.checked);
  EXPECT_TRUE(seen.saved);
  std::printf("screenshot: %s\n", screenshot_file.string().c_str());
}

// A right click on the status bar (its button's release, which the status
// bar passes up to the window as WM_CONTEXTMENU) opens a menu with the item.
TEST_F(AutostartMenuTest, TheStatusBarsMenuHoldsTheItemReadWhenItOpens) {
  const LPARAM at = MAKELPARAM(20, 5);  // in the status bar's client area
  open_menu_with(window_->status_bar(), WM_RBUTTONUP, 0, at);
  ASSERT_TRUE(seen.opened);
  EXPECT_FALSE(seen.checked);

  ASSERT_TRUE(platform::set_autostart(self_, true));
  seen = {};
  open_menu_with(window_->status_bar(), WM_RBUTTONUP, 0, at);
  ASSERT_TRUE(seen.opened);
  EXPECT_TRUE(seen.checked);
}

}  // namespace
}  // namespace ck
