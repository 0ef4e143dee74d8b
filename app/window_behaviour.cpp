/*
 * Implements the toolkit-independent window behaviour on top of the WindowControls operations.
 * Start-up fills the three time lists, loads the settings file into the boxes and lists, then
 * starts both timers. SETTINGS_ROWS and TIME_ROWS drive both load_settings and save_settings, so a
 * row added there is read and written alike. run_day counts the runs under way so that a close
 * asked for during refresh_session waits until the count is back at zero. The CheckInHost methods
 * map the workflow's reads and writes onto boxes and status-bar parts, and check part indices
 * against kStatusParts.
 */
#include "app/window_behaviour.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "app/literals.h"
#include "checkin/refresh.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace ck {
namespace {

// A value comes back through a buffer of this many bytes, zero included.
constexpr std::size_t kSettingsBufferSize = 10240;

struct SettingsRow {
  EditBox box;
  const Text& (*section)();
  const Text& (*key)();
};

// In the order they are read and written.
constexpr SettingsRow SETTINGS_ROWS[] = {
    {EditBox::cookie, &literals::cookie_section, &literals::cookie_key},
    {EditBox::vstk, &literals::vstk_section, &literals::vstk_key},
    {EditBox::server_key, &literals::server_key_section, &literals::server_key_key},
};

struct TimeRow {
  TimeList list;
  const Text& (*key)();
  int items;  // "0" .. items - 1
};

// The chosen time, under literals::time_section(), after the three values.
constexpr TimeRow TIME_ROWS[] = {
    {TimeList::hour, &literals::hour_key, 24},
    {TimeList::minute, &literals::minute_key, 60},
    {TimeList::second, &literals::second_key, 60},
};

// The index of the list item that reads `text`: "0" .. items - 1, without
// leading zeros. Anything else (missing, "08", "60", "x") gives item 0, the
// time a copy without a saved time starts at.
int time_item_of(std::string_view text, int items) {
  // Lengths above two and a leading zero are turned away before any digit is read, so "08" or
  // "123" fall back to item 0 and are never taken as 8 or 123.
  if (text.empty() || text.size() > 2 || (text.size() == 2 && text[0] == '0')) return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  // For the minute list (items 60), "59" gives 59 while "60" gives 0.
  return value < items ? value : 0;
}

}  // namespace

void WindowBehaviour::on_created() {
  // The lists must be filled before load_settings selects items in them.
  fill_time_lists();
  load_settings();
  start_timer(WindowTimer::trigger);
  start_timer(WindowTimer::clock);
}

Text WindowBehaviour::settings_path() { return platform::program_directory() + literals::settings_file_name(); }

void WindowBehaviour::fill_time_lists() {
  // One loop fills all three lists: minute and second get 0..59, hour only 0..23, matching the
  // items counts in TIME_ROWS.
  for (int v = 0; v < 60; ++v) {
    const std::string item = std::to_string(v);
    add_list_item(TimeList::minute, item);
    add_list_item(TimeList::second, item);
    if (v < 24) add_list_item(TimeList::hour, item);
  }
}

void WindowBehaviour::load_settings() {
  const Text path = settings_path();
  for (const SettingsRow& row : SETTINGS_ROWS)
    set_box_text(row.box,
                 platform::get_private_profile_string(row.section(), row.key(), "", kSettingsBufferSize, path));
  // Each list on its own: an unreadable minute leaves a good hour standing.
  for (const TimeRow& row : TIME_ROWS) {
    // The default is empty, so a missing key reaches time_item_of as "" and selects item 0.
    const Text text =
        platform::get_private_profile_string(literals::time_section(), row.key(), "", kSettingsBufferSize, path);
    select_list_item(row.list, time_item_of(text, row.items));
  }
}

bool WindowBehaviour::save_settings() {
  constexpr std::size_t boxes = std::size(SETTINGS_ROWS);
  // Three box rows plus three time rows make six entries, handed to the write in a single call.
  std::array<Text, boxes + std::size(TIME_ROWS)> values;
  std::array<platform::ProfileEntry, values.size()> entries;
  for (std::size_t i = 0; i < boxes; ++i) {
    const SettingsRow& row = SETTINGS_ROWS[i];
    values[i] = box_text(row.box);
    entries[i] = {row.section(), row.key(), values[i]};
  }
  // The time as the lists show it, picked or typed.
  for (std::size_t i = 0; i < std::size(TIME_ROWS); ++i) {
    const TimeRow& row = TIME_ROWS[i];
    values[boxes + i] = list_text(row.list);
    entries[boxes + i] = {literals::time_section(), row.key(), values[boxes + i]};
  }
  return platform::write_private_profile_strings(settings_path(), entries);
}

void WindowBehaviour::run_day() {
  // A counter rather than a flag: if another run starts while this one yields to messages, the
  // close waits until both have returned.
  ++runs_under_way_;
  refresh_session(*this);
  --runs_under_way_;
  // Only the outermost run carries out a pending close, and it clears the flag so a later run does
  // not close again.
  if (runs_under_way_ == 0 && close_pending_) {
    close_pending_ = false;
    close_window();
  }
}

bool WindowBehaviour::may_close_now() {
  // The run's end, in run_day, closes the window unless on_shown withdraws the request first.
  if (runs_under_way_ == 0) return true;
  close_pending_ = true;
  return false;
}

void WindowBehaviour::on_clock_tick() {
  set_status_part_text(1, platform::format_date_time(platform::current_local_time()));
}

Text WindowBehaviour::cookie_text() const { return box_text(EditBox::cookie); }
Text WindowBehaviour::vstk_text() const { return box_text(EditBox::vstk); }
Text WindowBehaviour::server_key_text() const { return box_text(EditBox::server_key); }

void WindowBehaviour::append_log(std::string_view line) { append_box_text(EditBox::log, line); }

bool WindowBehaviour::ignore_certificate_errors() const {
  return platform::get_private_profile_string(literals::certificate_section(), literals::certificate_key(), "",
                                              kSettingsBufferSize, settings_path()) == "1";
}

Text WindowBehaviour::status_part_text(int part) const {
  // The range check keeps an out-of-range part away from part_text, whose precondition is 0 <=
  // part < kStatusParts.
  if (part < 0 || part >= kStatusParts) return Text();
  return part_text(part);
}

void WindowBehaviour::set_status_part_text(int part, std::string_view text) {
  if (part < 0 || part >= kStatusParts) return;
  set_part_text(part, text);
}

std::u16string without_line_breaks(std::u16string_view text) {
  std::u16string kept;
  // The input size is an upper bound, since characters are only ever dropped.
  kept.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') kept.push_back(c);
  return kept;
}

}  // namespace ck
