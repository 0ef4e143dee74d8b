// The Win32 window, run under Wine (or Windows): its controls with their
// places, sizes, styles and colours, the start-up steps, the timers, the
// single-line boxes' line breaks, and every text fitting its control.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/win32/main_window.h"
#include "checkin/refresh.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/message_pump.h"
#include "platform/profile.h"
#include "platform/seams/clock_seam.h"
#include "platform/seams/files_seam.h"
#include "platform/win32/message_pump.h"
#include "tests/support/fake_service.h"
#include "tests/support/native_file.h"
#include "tests/support/support.h"

namespace ck {
namespace {

using ck::testing::gbk;
using ck::testing::hex;
namespace fs = std::filesystem;

std::wstring w(const char16_t* text) { return std::wstring(text, text + std::char_traits<char16_t>::length(text)); }

std::wstring text_of_window(HWND h) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring class_of(HWND h) {
  wchar_t name[64] = {};
  ::GetClassNameW(h, name, 64);
  return name;
}

// A control's rectangle in its parent's client coordinates.
RECT place_of(HWND h) {
  RECT r{};
  ::GetWindowRect(h, &r);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

// Runs the window's messages for `ms` milliseconds, or until `done` holds.
template <class Done>
void pump_for(int ms, Done done) {
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(ms);
  while (!done() && ::GetTickCount64() < end) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}
void pump_for(int ms) {
  pump_for(ms, [] { return false; });
}

// The system DPI the test runs at: 96 unless the runner set the prefix to
// another and says so in CK_EXPECT_DPI. Sizes are the described ones at 96
// and scale with it.
int expected_dpi() {
  const char* dpi = std::getenv("CK_EXPECT_DPI");
  return dpi ? std::atoi(dpi) : 96;
}

class Win32WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ::SetProcessDPIAware(); }
  int scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }
  RECT scaled(int left, int top, int width, int height) const {
    return {scaled(left), scaled(top), scaled(left) + scaled(width), scaled(top) + scaled(height)};
  }

  fs::path settings_file() const { return tmp_.path() / u"软件配置.ini"; }

  const int dpi_ = expected_dpi();
  ck::testing::TempDir tmp_;
  platform::ScopedProgramDirectory program_directory_{platform::path_text(tmp_.path())};
};

TEST_F(Win32WindowTest, ControlsHaveTheirPlacesSizesAndCaptions) {
  MainWindow window;
  ASSERT_NE(window.handle(), nullptr);
  ASSERT_EQ(window.dpi(), dpi_) << "the system DPI the runner set";
  window.show();
  pump_for(50);

  struct Control {
    const char* name;
    const wchar_t* window_class;
    bool in_group_box;
    int place[4];  // left, top, width, height at 96 DPI
    const char16_t* caption;
  };
  const Control controls[] = {
      {"分组框1", L"Button", false, {0, -3, 344, 211}, u""},
      {"标签1", L"Static", true, {8, 8, 80, 24}, u"设置定时时间："},
      {"组合框1", L"ComboBox", true, {88, 10, 40, 20}, nullptr},
      {"组合框2", L"ComboBox", true, {140, 10, 40, 20}, nullptr},
      {"组合框3", L"ComboBox", true, {196, 10, 40, 20}, nullptr},
      {"透明标签3", L"Static", false, {241, 6, 40, 24}, u"倒计时"},
      {"编辑框4", L"Edit", false, {280, 7, 56, 20}, nullptr},
      {"编辑框1", L"Edit", false, {8, 32, 328, 112}, nullptr},
      {"透明标签1", L"Static", true, {8, 152, 24, 24}, u"ck"},
      {"编辑框2", L"Edit", true, {29, 152, 203, 24}, nullptr},
      {"透明标签2", L"Static", true, {241, 150, 24, 24}, u"vstk"},
      {"编辑框3", L"Edit", true, {271, 152, 65, 24}, nullptr},
      {"透明标签4", L"Static", false, {9, 178, 191, 24}, u"Server密钥,用于Zarvo通知签到结果"},
      {"编辑框5", L"Edit", false, {201, 178, 136, 24}, nullptr},
  };
  HWND group = window.control(gbk("分组框1"));
  ASSERT_NE(group, nullptr);
  for (const Control& c : controls) {
    SCOPED_TRACE(c.name);
    HWND h = window.control(gbk(c.name));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(::GetParent(h), c.in_group_box ? group : window.handle());
    EXPECT_EQ(_wcsicmp(class_of(h).c_str(), c.window_class), 0);
    EXPECT_EQ(str(place_of(h)), str(scaled(c.place[0], c.place[1], c.place[2], c.place[3])));
    EXPECT_TRUE(::IsWindowVisible(h));
    if (c.caption) {
      EXPECT_EQ(text_of_window(h), w(c.caption));
    }
  }

  // The font: 11 pixels at 96 DPI, scaled with the DPI.
  LOGFONTW font{};
  ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window.control(gbk("透明标签4")), WM_GETFONT, 0, 0)),
                           sizeof(font), &font));
  EXPECT_EQ(font.lfHeight, -scaled(11));
  // The faces, Wine having neither YaHei nor Tahoma: the Linux fonts, Noto
  // Sans CJK SC for the texts and DejaVu Sans for the time lists' digits.
  EXPECT_STREQ(font.lfFaceName, L"Noto Sans CJK SC");
  LOGFONTW digits{};
  ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window.control(gbk("组合框1")), WM_GETFONT, 0, 0)),
                           sizeof(digits), &digits));
  EXPECT_STREQ(digits.lfFaceName, L"DejaVu Sans");

  // The frame: fixed, minimise and close but no maximise, the described
  // client area, the title, centred on the work area.
  const LONG style = ::GetWindowLongW(window.handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  RECT client{};
  ::GetClientRect(window.handle(), &client);
  EXPECT_EQ(str(client), str(scaled(0, 0, 344, 228)));
  EXPECT_EQ(text_of_window(window.handle()), w(u"会员每日签到"));
  RECT outer{}, area{};
  ::GetWindowRect(window.handle(), &outer);
  std::printf("outer size %ld x %ld at %d DPI\n", outer.right - outer.left, outer.bottom - outer.top, dpi_);
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  EXPECT_LE(std::abs((outer.left + outer.right) - (area.left + area.right)), 2) << str(outer) << " in " << str(area);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (area.top + area.bottom)), 2) << str(outer) << " in " << str(area);

  // The status bar: at the bottom, four parts of 60, 120, 110 and 45 pixels.
  HWND bar = window.status_bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(_wcsicmp(class_of(bar).c_str(), STATUSCLASSNAMEW), 0);
  EXPECT_EQ(str(place_of(bar)), str(scaled(0, 208, 344, 20)));
  int edges[8] = {};
  ASSERT_EQ(::SendMessageW(bar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 4);
  EXPECT_EQ(edges[0], scaled(60));
  EXPECT_EQ(edges[1], scaled(180));
  EXPECT_EQ(edges[2], scaled(290));
  EXPECT_EQ(edges[3], scaled(335));
  EXPECT_EQ(window.status_part_text(0), gbk("现行时间："));
  EXPECT_EQ(window.status_part_text(2), gbk("累计签到成功天数："));
  EXPECT_EQ(window.status_part_text(3), "");
  window.set_status_part_text(3, "2");
  EXPECT_EQ(window.status_part_text(3), "2");
  window.set_status_part_text(4, "ignored");
  EXPECT_EQ(window.status_part_text(4), "");
}

TEST_F(Win32WindowTest, BoxStylesAndColours) {
  MainWindow window;
  HWND log = window.control(gbk("编辑框1"));
  const LONG log_style = ::GetWindowLongW(log, GWL_STYLE);
  EXPECT_TRUE(log_style & ES_MULTILINE);
  EXPECT_TRUE(log_style & WS_VSCROLL);
  EXPECT_TRUE(log_style & ES_AUTOVSCROLL);
  EXPECT_TRUE(log_style & ES_WANTRETURN);
  EXPECT_FALSE(log_style & ES_AUTOHSCROLL) << "lines wrap at the box edge";
  EXPECT_FALSE(log_style & ES_READONLY);
  EXPECT_TRUE(::GetWindowLongW(log, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

  for (const char* name : {"编辑框2", "编辑框3", "编辑框4", "编辑框5"}) {
    SCOPED_TRACE(name);
    HWND box = window.control(gbk(name));
    const LONG style = ::GetWindowLongW(box, GWL_STYLE);
    EXPECT_FALSE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_AUTOHSCROLL);
    EXPECT_TRUE(::GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_GE(static_cast<unsigned long>(::SendMessageW(box, EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEul);
  }
  for (const char* name : {"组合框1", "组合框2", "组合框3"})
    EXPECT_EQ(::GetWindowLongW(window.control(gbk(name)), GWL_STYLE) & 3, CBS_DROPDOWN) << name;

  // The colours the window gives the boxes as they paint: red on black for
  // the log, black on white for the others (asked as the boxes ask, through
  // their parent, the group box's children through the group box).
  struct Colours {
    const char* name;
    COLORREF text;
    COLORREF background;
  };
  const Colours colours[] = {
      {"编辑框1", RGB(255, 0, 0), RGB(0, 0, 0)},
      {"编辑框2", RGB(0, 0, 0), RGB(255, 255, 255)},
      {"编辑框4", RGB(0, 0, 0), RGB(255, 255, 255)},
  };
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  for (const Colours& c : colours) {
    HWND box = window.control(gbk(c.name));
    const auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(::GetParent(box), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
    ASSERT_NE(brush, nullptr) << c.name;
    LOGBRUSH fill{};
    ::GetObjectW(brush, sizeof(fill), &fill);
    EXPECT_EQ(::GetTextColor(dc), c.text) << c.name;
    EXPECT_EQ(::GetBkColor(dc), c.background) << c.name;
    EXPECT_EQ(fill.lbColor, c.background) << c.name;
  }
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

TEST_F(Win32WindowTest, StartUpFillsTheListsLoadsTheSettingsAndStartsBothTimers) {
  ASSERT_TRUE(
      platform::write_private_profile_string(gbk("【CK】"), "CK", "a=1; vwz_vuserid=42;", MainWindow::settings_path()));
  ASSERT_TRUE(platform::write_private_profile_string(gbk("【vstk】"), "vstk", "token-1", MainWindow::settings_path()));
  ASSERT_TRUE(platform::write_private_profile_string(gbk("【Sever密钥】"), gbk("Sever密钥"), gbk("键值"),
                                                     MainWindow::settings_path()));
  MainWindow window;
  EXPECT_EQ(window.cookie_text(), "a=1; vwz_vuserid=42;");
  EXPECT_EQ(window.vstk_text(), "token-1");
  EXPECT_EQ(window.server_key_text(), gbk("键值")) << hex(window.server_key_text());
  EXPECT_EQ(text_of_window(window.control(gbk("编辑框5"))), w(u"键值"));

  struct List {
    const char* name;
    int count;
  };
  for (const List& l : {List{"组合框1", 24}, List{"组合框2", 60}, List{"组合框3", 60}}) {
    HWND list = window.control(gbk(l.name));
    ASSERT_EQ(::SendMessageW(list, CB_GETCOUNT, 0, 0), l.count) << l.name;
    for (int i = 0; i < l.count; ++i) {
      wchar_t item[8] = {};
      ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      EXPECT_EQ(std::wstring(item), std::to_wstring(i)) << l.name;
    }
    EXPECT_EQ(::SendMessageW(list, CB_GETCURSEL, 0, 0), 0) << l.name;
  }
  EXPECT_EQ(window.hour_text() + ":" + window.minute_text() + ":" + window.second_text(), "0:0:0");
  EXPECT_TRUE(window.trigger_timer().is_active());
  EXPECT_TRUE(window.clock_timer().is_active());

  // 时钟2 writes the clock into part 1 within a second or so; 时钟1 counts
  // down to 0:0:0.
  EXPECT_EQ(window.status_part_text(1), "");
  pump_for(2500, [&] { return !window.status_part_text(1).empty() && !window.countdown_text().empty(); });
  const double now = platform::current_local_time();
  const Text shown = window.status_part_text(1);
  EXPECT_TRUE(shown == platform::format_date_time(now) || shown == platform::format_date_time(now - 1.0 / 86400))
      << shown;
  EXPECT_NE(window.countdown_text(), "");

  // The boxes are the live values; a save writes them, in GBK.
  window.set_box_text(EditBox::vstk, "v2");
  window.save_settings();
  const std::string file = ck::testing::read_whole_file(settings_file());
  const Text row = gbk("[【vstk】]\r\nvstk=v2\r\n");
  EXPECT_NE(file.find(row), std::string::npos) << hex(file);
}

// The time picked in the lists is saved with the boxes after a membership
// success, and the next start shows it again; a saved time that is not one
// of a list's items starts that list at 0.
TEST_F(Win32WindowTest, TheChosenTimeSurvivesARestart) {
  if (std::string reason = ck::testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  ck::testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  const auto selected = [](const MainWindow& window) {
    std::string shown;
    for (const char* name : {"组合框1", "组合框2", "组合框3"})
      shown += std::to_string(::SendMessageW(window.control(gbk(name)), CB_GETCURSEL, 0, 0)) + " ";
    return shown + window.hour_text() + ":" + window.minute_text() + ":" + window.second_text();
  };
  {
    MainWindow window;
    window.set_box_text(EditBox::cookie, "a=1;vwz_vusession=OLD;vwz_vuserid=42;");
    window.set_box_text(EditBox::vstk, "f3a9c1");
    window.select_list_item(TimeList::hour, 7);
    window.select_list_item(TimeList::minute, 30);
    window.select_list_item(TimeList::second, 15);
    refresh_session(window);
    ASSERT_EQ(window.status_part_text(3), "2");
  }
  const std::string file = ck::testing::read_whole_file(settings_file());
  EXPECT_NE(file.find(gbk("[【定时时间】]\r\n时=7\r\n分=30\r\n秒=15\r\n")), std::string::npos) << hex(file);
  {
    MainWindow next;
    EXPECT_EQ(selected(next), "7 30 15 7:30:15");
    EXPECT_EQ(next.cookie_text(), "a=1;vwz_vusession=OLD;vwz_vuserid=42;");
  }

  ck::testing::write_whole_file(settings_file(),
                                gbk("[【CK】]\r\nCK=a=1\r\n[【定时时间】]\r\n时=08\r\n分=60\r\n秒=x\r\n"));
  {
    MainWindow unreadable;
    EXPECT_EQ(selected(unreadable), "0 0 0 0:0:0");
    EXPECT_EQ(unreadable.cookie_text(), "a=1");
  }
}

// A run whose save cannot replace the settings file (read-only, or held
// open by another program without delete sharing beyond the second the save
// waits) leaves the file whole and says so in one log line; its outcome is
// still counted. Once the hold is gone, the next run's save succeeds.
TEST_F(Win32WindowTest, AFailedSaveLeavesTheFileWholeAndSaysSoInTheLog) {
  if (std::string reason = ck::testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  ck::testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  const Text failed = gbk(" 配置保存失败，请检查软件配置.ini是否只读或被其他程序占用\r\n");
  const Text saved =
      gbk("[【CK】]\r\nCK=a=1;vwz_vusession=OLD;vwz_vuserid=42;\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
          "[【Sever密钥】]\r\nSever密钥=\r\n[【定时时间】]\r\n时=0\r\n分=0\r\n秒=0\r\n");
  struct Hold {
    const char* what;
    std::shared_ptr<void> (*take)(const fs::path&);
  };
  const Hold holds[] = {
      {"read-only",
       [](const fs::path& f) -> std::shared_ptr<void> { return std::make_shared<ck::testing::ReadOnlyFile>(f); }},
      {"held without delete sharing",
       [](const fs::path& f) -> std::shared_ptr<void> {
         return std::make_shared<ck::testing::HeldFile>(f, ck::testing::HeldFile::Sharing::without_delete);
       }},
  };
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.what);
    fs::remove(settings_file());
    ASSERT_TRUE(platform::write_private_profile_string(gbk("【CK】"), "CK", "a=1;vwz_vusession=OLD;vwz_vuserid=42;",
                                                       MainWindow::settings_path()));
    const std::string before = ck::testing::read_whole_file(settings_file());
    MainWindow window;
    window.set_box_text(EditBox::vstk, "f3a9c1");
    {
      const std::shared_ptr<void> taken = hold.take(settings_file());
      refresh_session(window);
      EXPECT_EQ(ck::testing::read_whole_file(settings_file()), before);
      EXPECT_EQ(window.status_part_text(3), "2");
    }
    const Text log = window.log_text();
    ASSERT_NE(log.find(failed), std::string::npos) << hex(log);
    EXPECT_EQ(log.find(failed), log.rfind(failed)) << hex(log);

    refresh_session(window);
    EXPECT_EQ(ck::testing::read_whole_file(settings_file()), saved)
        << hex(ck::testing::read_whole_file(settings_file()));
    EXPECT_EQ(window.log_text().rfind(failed), log.find(failed)) << "no second failure line";
  }
}

// The window closed (WM_CLOSE) while a run waits for its answers hides at
// once; the run goes on with the boxes, saves and pushes what they hold, and
// once it has returned the window is destroyed. Shown again meanwhile (as a
// second start in the folder shows it), the window stays: the close is
// withdrawn.
TEST_F(Win32WindowTest, AWindowClosedDuringARunGoesOnceTheRunHasReturned) {
  if (std::string reason = ck::testing::fake_service_unavailable_reason(); !reason.empty()) GTEST_SKIP() << reason;
  ck::testing::FakeService service;
  ASSERT_TRUE(service.running()) << service.failure_reason();
  platform::win32::install_win32_message_pump();
  platform::ScopedFakeClock clock(platform::system_time_to_variant_time(
                                      {.year = 2026, .month = 12, .day = 11, .hour = 8, .minute = 30, .second = 5})
                                      .value());
  static HWND shown_again = nullptr;
  for (const bool show_again : {false, true}) {
    SCOPED_TRACE(show_again ? "shown again during the run" : "closed");
    service.clear_requests();
    fs::remove(settings_file());
    MainWindow window;
    window.show();
    // The run is started here, not by a tick.
    window.trigger_timer().stop();
    window.clock_timer().stop();
    window.set_box_text(EditBox::cookie, "a=1;vwz_vusession=OLD;vwz_vuserid=42;");
    window.set_box_text(EditBox::vstk, "f3a9c1");
    window.set_box_text(EditBox::server_key, "SCT12345");
    window.select_list_item(TimeList::hour, 8);
    window.select_list_item(TimeList::minute, 30);
    window.select_list_item(TimeList::second, 5);
    ASSERT_TRUE(::PostMessageW(window.handle(), WM_CLOSE, 0, 0));
    // A timer's message comes after the posted close.
    shown_again = window.handle();
    const UINT_PTR timer =
        show_again ? ::SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) { ::ShowWindow(shown_again, SW_SHOW); })
                   : 0;

    window.on_trigger_tick();

    if (timer) ::KillTimer(nullptr, timer);
    EXPECT_EQ(ck::testing::read_whole_file(settings_file()),
              gbk("[【CK】]\r\nCK=a=1;vwz_vusession=OLD;vwz_vuserid=42;\r\n[【vstk】]\r\nvstk=f3a9c1\r\n"
                  "[【Sever密钥】]\r\nSever密钥=SCT12345\r\n[【定时时间】]\r\n时=8\r\n分=30\r\n秒=5\r\n"))
        << hex(ck::testing::read_whole_file(settings_file()));
    const auto push = service.requests(ck::testing::Endpoint::push);
    ASSERT_EQ(push.size(), 1u);
    EXPECT_EQ(push[0].path, "/push/SCT12345.send");
    if (show_again) {
      EXPECT_TRUE(window.handle() && ::IsWindowVisible(window.handle()));
    } else {
      EXPECT_EQ(window.handle(), nullptr) << "destroyed once the run returned";
    }
  }
  platform::install_message_pump(nullptr);
}

TEST_F(Win32WindowTest, LogLinesAreAppendedAndScrolledIntoView) {
  MainWindow window;
  window.show();
  window.append_log(gbk("2026/12/9 18:45:21 签到成功获得成长值：10\r\n"));
  window.append_log("second\r\n");
  EXPECT_EQ(window.log_text(), gbk("2026/12/9 18:45:21 签到成功获得成长值：10\r\nsecond\r\n"))
      << hex(window.log_text());
  for (int i = 0; i < 40; ++i) window.append_log("line " + std::to_string(i) + "\r\n");
  pump_for(50);
  HWND log = window.control(gbk("编辑框1"));
  const LRESULT first_visible = ::SendMessageW(log, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first_visible, 30) << "the end of the log is in view";
  // A long line wraps instead of scrolling sideways.
  window.append_log(std::string(200, 'x') + "\r\n");
  EXPECT_GT(::SendMessageW(log, EM_GETLINECOUNT, 0, 0), 44);
}

// Puts `text` on the clipboard as the window's own owner would.
bool put_on_clipboard(HWND owner, std::wstring_view text) {
  if (!::OpenClipboard(owner)) return false;
  ::EmptyClipboard();
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  auto* chars = static_cast<wchar_t*>(::GlobalLock(memory));
  text.copy(chars, text.size());
  chars[text.size()] = L'\0';
  ::GlobalUnlock(memory);
  const bool put = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  if (!put) ::GlobalFree(memory);
  ::CloseClipboard();
  return put;
}

TEST_F(Win32WindowTest, SingleLineBoxesDropTypedAndPastedLineBreaks) {
  MainWindow window;
  window.show();
  struct Case {
    const wchar_t* box_text;  // before the paste
    int caret;
    const wchar_t* pasted;
    const wchar_t* result;
  };
  const Case cases[] = {
      {L"", 0, L"\r\nvwz_vuserid=42;", L"vwz_vuserid=42;"},  // at the start
      {L"", 0, L"a=1;\r\n b=2;\nc=3;\r", L"a=1; b=2;c=3;"},  // in the middle, and CR alone
      {L"", 0, L"vwz_vuserid=42;\r\n", L"vwz_vuserid=42;"},  // at the end, as browsers copy
      {L"XY", 1, L"\n1\r\n2\n", L"X12Y"},                    // into a text
  };
  struct Box {
    const char* name;
    EditBox box;
  };
  for (const auto& [name, id] : {Box{"编辑框2", EditBox::cookie}, Box{"编辑框3", EditBox::vstk},
                                 Box{"编辑框4", EditBox::countdown}, Box{"编辑框5", EditBox::server_key}}) {
    HWND box = window.control(gbk(name));
    for (const Case& c : cases) {
      SCOPED_TRACE(name);
      ::SetWindowTextW(box, c.box_text);
      ::SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(c.caret), c.caret);
      ASSERT_TRUE(put_on_clipboard(window.handle(), c.pasted));
      ::SendMessageW(box, WM_PASTE, 0, 0);
      EXPECT_EQ(text_of_window(box), std::wstring(c.result));
    }
    // Typed: Enter and Ctrl+Enter give CR and LF characters.
    ::SetWindowTextW(box, L"ab");
    ::SendMessageW(box, EM_SETSEL, 1, 1);
    for (wchar_t c : {L'\r', L'\n', L'x'}) ::SendMessageW(box, WM_CHAR, c, 0);
    EXPECT_EQ(text_of_window(box), L"axb") << name;
    // Set by the program (as the settings are loaded).
    window.set_box_text(id, "k\r\ney");
  }
  EXPECT_EQ(window.cookie_text(), "key");
  EXPECT_EQ(window.countdown_text(), "key");
}

// The rectangle an edit box draws its text in: its client area less its
// left and right margins.
RECT edit_text_area(HWND edit) {
  RECT r{};
  ::GetClientRect(edit, &r);
  const LRESULT margins = ::SendMessageW(edit, EM_GETMARGINS, 0, 0);
  r.left += LOWORD(margins);
  r.right -= HIWORD(margins);
  return r;
}

::testing::AssertionResult fits(HWND control, const std::wstring& text, const RECT& area) {
  HDC dc = ::GetDC(control);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  if (!font) return ::testing::AssertionFailure() << "no font set";
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, face);
  ::SelectObject(dc, old);
  ::ReleaseDC(control, dc);
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  std::printf("  %-3d x %-3d in %-3d x %-3d  %ls\n", static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight),
              width, height, face);
  if (size.cx <= width && metrics.tmHeight <= height) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "needs " << size.cx << " x " << metrics.tmHeight << " px, has " << width
                                       << " x " << height;
}

TEST_F(Win32WindowTest, EveryTextFitsItsControl) {
  MainWindow window;
  window.show();
  window.set_countdown_text("23:59:59");

  struct Caption {
    const char* control;
    const char16_t* text;
  };
  const Caption captions[] = {
      {"标签1", u"设置定时时间："},
      {"透明标签3", u"倒计时"},
      {"透明标签1", u"ck"},
      {"透明标签2", u"vstk"},
      {"透明标签4", u"Server密钥,用于Zarvo通知签到结果"},
  };
  for (const Caption& c : captions) {
    HWND label = window.control(gbk(c.control));
    RECT r{};
    ::GetClientRect(label, &r);
    EXPECT_TRUE(fits(label, w(c.text), r)) << c.control;
  }
  HWND countdown = window.control(gbk("编辑框4"));
  EXPECT_TRUE(fits(countdown, text_of_window(countdown), edit_text_area(countdown)));
  for (const char* name : {"组合框1", "组合框2", "组合框3"}) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(::GetComboBoxInfo(window.control(gbk(name)), &info));
    EXPECT_TRUE(fits(info.hwndItem, L"23", edit_text_area(info.hwndItem))) << name;
  }
  // Status parts: inside their one-pixel sunken border, the text three
  // pixels in from the left.
  const wchar_t* widest[] = {L"现行时间：", L"2026/12/28 23:58:59", L"累计签到成功天数：", L"888888"};
  for (int i = 0; i < 4; ++i) {
    RECT r{};
    ::SendMessageW(window.status_bar(), SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    r = {r.left + 4, r.top + 1, r.right - 1, r.bottom - 1};
    EXPECT_TRUE(fits(window.status_bar(), widest[i], r)) << "part " << i;
  }
}

// The window's client area as it shows on the screen, as a 24-bit BMP file.
bool save_client_area(HWND window, const fs::path& file) {
  RECT client{};
  ::GetClientRect(window, &client);
  const int width = client.right;
  const int height = client.bottom;
  HDC screen = ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as BMP files keep their rows
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const DWORD row = static_cast<DWORD>((width * 3 + 3) & ~3);
  std::string pixels(row * static_cast<DWORD>(height), '\0');
  const int rows = ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                               reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(window, screen);
  if (rows != height) return false;
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof(header) + sizeof(info);
  header.bfSize = header.bfOffBits + static_cast<DWORD>(pixels.size());
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
  bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
  bytes += pixels;
  ck::testing::write_whole_file(file, bytes);
  return true;
}

TEST_F(Win32WindowTest, Screenshot) {
  MainWindow window;
  window.trigger_timer().stop();
  window.clock_timer().stop();
  window.show();
  // The widest clock, and the countdown to 23:48:59 that the next tick would
  // show, 23:49:59.
  window.set_status_part_text(1, "2026/12/28 23:58:59");
  window.select_list_item(TimeList::hour, 23);
  window.select_list_item(TimeList::minute, 48);
  window.select_list_item(TimeList::second, 59);
  window.update_countdown(23, 58, 59);
  EXPECT_EQ(window.countdown_text(), "23:49:59");
  window.set_status_part_text(3, "1");
  window.set_box_text(EditBox::cookie, "vwz_vuserid=42; vwz_vusession=abc;");
  window.set_box_text(EditBox::vstk, "f00d");
  window.set_box_text(EditBox::server_key, "SCT123");
  window.append_log(gbk("2026/12/28 23:58:58 签到成功获得成长值：10\r\n"));
  ::SetForegroundWindow(window.handle());
  pump_for(300);
  const char* dir = std::getenv("CK_BUILD_DIR");
  const fs::path folder = fs::path(dir ? dir : ".") / "screenshots";
  fs::create_directories(folder);
  const fs::path file = folder / ("windows_" + std::to_string(dpi_) + "dpi.bmp");
  ASSERT_TRUE(save_client_area(window.handle(), file));
  std::printf("screenshot: %s\n", file.string().c_str());
}

// This test program carries the program's resources, so the window finds
// the program's icon: the large one for the taskbar, the small one for the
// title bar, each at the size the system draws there.
TEST_F(Win32WindowTest, TheWindowClassCarriesTheProgramIconInBothSizes) {
  MainWindow window;
  ASSERT_NE(window.handle(), nullptr);
  const struct {
    int index;
    int size;
  } icons[] = {{GCLP_HICON, ::GetSystemMetrics(SM_CXICON)}, {GCLP_HICONSM, ::GetSystemMetrics(SM_CXSMICON)}};
  for (const auto& c : icons) {
    HICON icon = reinterpret_cast<HICON>(::GetClassLongPtrW(window.handle(), c.index));
    ASSERT_TRUE(icon) << c.index;
    ICONINFO parts{};
    ASSERT_TRUE(::GetIconInfo(icon, &parts));
    BITMAP colour{};
    ::GetObjectW(parts.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, c.size) << c.index;
    ::DeleteObject(parts.hbmColor);
    ::DeleteObject(parts.hbmMask);
  }
}

TEST(Win32MessagePump, PendingMessagesRunWhenTheWebLayerYields) {
  static bool delivered = false;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) { delivered = true; });
  ASSERT_NE(timer, 0u);
  ::Sleep(50);
  platform::process_pending_messages();  // the no-op pump until the window installs the real one
  EXPECT_FALSE(delivered);
  platform::win32::install_win32_message_pump();
  const std::uint64_t calls = platform::pending_message_calls();
  platform::process_pending_messages();
  EXPECT_EQ(platform::pending_message_calls(), calls + 1);
  EXPECT_TRUE(delivered);
  ::KillTimer(nullptr, timer);

  // A WM_QUIT met there stays for the program's own loop.
  ::PostQuitMessage(3);
  platform::process_pending_messages();
  MSG message;
  ASSERT_TRUE(::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 3u);
  platform::install_message_pump(nullptr);
}

}  // namespace
}  // namespace ck
