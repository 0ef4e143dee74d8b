#include "app/window_behaviour.h"

#include <array>
#include <cstddef>
#include <string>

#include "app/literals.h"
#include "checkin/refresh.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace ck {
namespace {

// A value comes back through a buffer of this many bytes, zero included.
constexpr std::size_t SETTINGS_BUFFER_SIZE = 10240;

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

}  // namespace

void WindowBehaviour::on_created() {
  load_settings();
  for (int v = 0; v < 60; ++v) {
    const std::string item = std::to_string(v);
    add_list_item(TimeList::minute, item);
    add_list_item(TimeList::second, item);
    if (v < 24) add_list_item(TimeList::hour, item);
  }
  select_list_item(TimeList::hour, 0);
  select_list_item(TimeList::minute, 0);
  select_list_item(TimeList::second, 0);
  start_timer(WindowTimer::trigger, TIMER_PERIOD_MS);
  start_timer(WindowTimer::clock, TIMER_PERIOD_MS);
}

Text WindowBehaviour::settings_path() { return platform::program_directory() + literals::settings_file_name(); }

void WindowBehaviour::load_settings() {
  const Text path = settings_path();
  for (const SettingsRow& row : SETTINGS_ROWS)
    set_box_text(row.box, platform::get_private_profile_string(row.section(), row.key(), "", SETTINGS_BUFFER_SIZE, path));
}

bool WindowBehaviour::save_settings() {
  std::array<Text, std::size(SETTINGS_ROWS)> values;
  std::array<platform::ProfileEntry, std::size(SETTINGS_ROWS)> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SettingsRow& row = SETTINGS_ROWS[i];
    values[i] = box_text(row.box);
    entries[i] = {row.section(), row.key(), values[i]};
  }
  return platform::write_private_profile_strings(settings_path(), entries);
}

void WindowBehaviour::run_day() {
  ++runs_under_way_;
  refresh_session(*this);
  --runs_under_way_;
  if (runs_under_way_ == 0 && close_pending_) {
    close_pending_ = false;
    close_window();
  }
}

bool WindowBehaviour::may_close_now() {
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
                                              SETTINGS_BUFFER_SIZE, settings_path()) == "1";
}

Text WindowBehaviour::status_part_text(int part) const {
  if (part < 0 || part >= STATUS_PARTS) return Text();
  return part_text(part);
}

void WindowBehaviour::set_status_part_text(int part, std::string_view text) {
  if (part < 0 || part >= STATUS_PARTS) return;
  set_part_text(part, text);
}

std::u16string without_line_breaks(std::u16string_view text) {
  std::u16string kept;
  kept.reserve(text.size());
  for (char16_t c : text)
    if (c != u'\r' && c != u'\n') kept.push_back(c);
  return kept;
}

}  // namespace ck
