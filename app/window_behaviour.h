// The window's behaviour, the same on every toolkit: the start-up steps, the
// settings file, the daily trigger and its countdown (app/trigger.cpp), the
// status clock, and the check-in workflow's view of the window.
//
// A toolkit's window derives from it and implements WindowControls; it calls
// on_created() once its controls exist, and on_trigger_tick() /
// on_clock_tick() from the timers it starts. GUI thread only.
#pragma once

#include <string_view>

#include "app/window_controls.h"
#include "checkin/host.h"
#include "platform/types.h"

namespace ck {

class WindowBehaviour : public CheckInHost, public WindowControls {
 public:
  // Start-up: fills the hour, minute and second lists, loads the settings
  // and starts 时钟1, then 时钟2, at 1000 ms.
  void on_created();
  // "0" .. "23" into the hour list, "0" .. "59" into the minute and second lists.
  void fill_time_lists();
  // The settings file's three values into 编辑框2, 编辑框3 and 编辑框5, and
  // the saved time (【定时时间】 时, 分, 秒) selected in the filled lists. A
  // list whose saved item is missing or not one of its items ("08", "60",
  // "x") selects 0, as before the time was saved.
  void load_settings();
  // The three boxes' current texts and the lists' texts into the settings
  // file, in one replace: all six or, when the write fails, none (the file
  // stays as it was).
  bool save_settings() override;
  // 时钟2: the current local time into status-bar part 1.
  void on_clock_tick();
  // 时钟1: the daily trigger and its countdown (app/trigger.cpp).
  void on_trigger_tick();
  void update_countdown(int hour, int minute, int second);

  // Asked by the toolkit when the user closes the window (its close button,
  // Alt+F4, the window manager). A run reads and saves the boxes and yields
  // to the window's messages while it waits for answers, so a close that
  // arrives then must not take the boxes away: the answer is false, the
  // toolkit hides the window instead, and close_window() follows as soon as
  // the run has returned. True when no run is under way: close now.
  bool may_close_now();
  // The window is shown again (the user, or a second start in this folder,
  // brings it back): a close still waiting for the run is withdrawn, and
  // the program goes on.
  void on_shown() { close_pending_ = false; }

  // The settings file: the program's directory and "\软件配置.ini".
  static Text settings_path();

  // CheckInHost.
  Text cookie_text() const override;      // 编辑框2
  Text vstk_text() const override;        // 编辑框3
  Text server_key_text() const override;  // 编辑框5
  void append_log(std::string_view line) override;
  Text status_part_text(int part) const override;  // "" for a part that does not exist
  void set_status_part_text(int part, std::string_view text) override;
  // "1" under 【忽略证书错误】 忽略证书错误 in the settings file, read afresh.
  bool ignore_certificate_errors() const override;

  // The time lists as they show (组合框1 hour, 组合框2 minute, 组合框3 second).
  Text hour_text() const { return list_text(TimeList::hour); }
  Text minute_text() const { return list_text(TimeList::minute); }
  Text second_text() const { return list_text(TimeList::second); }
  // The countdown box 编辑框4.
  Text countdown_text() const { return box_text(EditBox::countdown); }
  void set_countdown_text(std::string_view text) { set_box_text(EditBox::countdown, text); }
  // The log box's whole text, lines ending in CR LF.
  Text log_text() const { return box_text(EditBox::log); }

  // The start-with-the-system item of the window's menus
  // (app/autostart_item.cpp): its state, read fresh each time a menu opens,
  // and a click on it.
  bool autostart_checked() const;
  void on_autostart_item();

 private:
  // The day's run, with a close asked for during it carried out afterwards.
  void run_day();

  int runs_under_way_ = 0;
  bool close_pending_ = false;
  // Logs `words` after a time stamp.
  void log_plain_line(std::string_view words);
  // The lists' texts last looked at for a time that cannot come round, so
  // the line goes once per change, not every second.
  Text noted_time_;
};

// Drops every CR and LF from a text meant for a single-line box, joining the
// pieces on either side (UTF-16, as the toolkits hold box texts).
std::u16string without_line_breaks(std::u16string_view text);

}  // namespace ck
