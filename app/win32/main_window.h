// The program's one window on Windows: the controls of the window
// description (app/window_layout.h) as native controls (EDIT, COMBOBOX,
// BUTTON group box, STATIC, a comctl32 status bar), each found by the
// control ID of its row in the table, and the two one-second timers
// (SetTimer). The behaviour lives in WindowBehaviour; this class is only its
// glue to Win32.
//
// Sizes follow the system DPI: the described pixels at 96, scaled by
// LOGPIXELSX / 96 above it. Texts cross to the window through code page 936
// named explicitly. The single-line boxes drop every CR and LF typed, pasted
// or set into them. GUI thread only.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/window_behaviour.h"
#include "platform/types.h"
#include "platform/win32/second_timer.h"

namespace ck {

// The window class the main window registers; the one-copy guard raises only
// a window of this class.
inline constexpr wchar_t kWindowClass[] = L"VipCheckinMainWindow";

class MainWindow : public WindowBehaviour {
 public:
  // Creates the window, hidden and centred on the work area, with its
  // controls, and runs on_created(). If the system refuses the window,
  // handle() is nullptr and nothing else happens.
  MainWindow();
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // ShowWindow and a first paint.
  void show(int command = SW_SHOWNORMAL);
  // Closing the window then ends the program's message loop.
  void set_quit_on_close(bool quit) { quit_on_close_ = quit; }

  HWND handle() const { return window_; }
  // The control of the window description with this name (GBK, as
  // "编辑框1"), or nullptr.
  HWND control(std::string_view name) const;
  HWND status_bar() const { return status_bar_; }
  // The DPI the window was laid out for.
  int dpi() const { return dpi_; }

  platform::win32::SecondTimer& trigger_timer() { return *trigger_timer_; }  // 时钟1
  platform::win32::SecondTimer& clock_timer() { return *clock_timer_; }      // 时钟2

  // WindowControls.
  Text box_text(EditBox box) const override;
  void set_box_text(EditBox box, std::string_view text) override;
  void append_box_text(EditBox box, std::string_view text) override;
  void add_list_item(TimeList list, std::string_view text) override;
  void select_list_item(TimeList list, int index) override;
  Text list_text(TimeList list) const override;
  Text part_text(int part) const override;
  void set_part_text(int part, std::string_view text) override;
  void start_timer(WindowTimer timer) override;
  void close_window() override;

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void build();
  void fit_fonts();
  int scaled(int pixels) const;
  // The window's face (or `face`) at `pixels` (at 96 DPI), made once.
  HFONT font_of(int pixels, const wchar_t* face = nullptr);

  HWND window_ = nullptr;
  HWND group_box_ = nullptr;
  HWND status_bar_ = nullptr;
  std::array<HWND, 14> controls_{};  // in the order of window_controls()
  int dpi_ = 96;
  std::map<std::pair<std::wstring, int>, HFONT> fonts_;  // by face and pixel size at 96 DPI
  HBRUSH log_background_ = nullptr;
  std::unique_ptr<platform::win32::SecondTimer> trigger_timer_;
  std::unique_ptr<platform::win32::SecondTimer> clock_timer_;
  bool quit_on_close_ = false;
};

}  // namespace ck
